#pragma once
// The load client of the benchmarks that drive a server over HTTP/1.1 on the
// loopback address: connections kept alive, a few threads each serving its share
// of them from one epoll wait, as wrk does, so that the client's cost per request
// stays the same from 8 connections to 256 and a run measures the server.
#include <functional>
#include <string>
#include <vector>

namespace korvex::bench {

// What a run measured.
struct LoadResult {
    double seconds = 0.0;
    // Per request, in seconds, in no particular order.
    std::vector<double> latencies;
    // The same of the requests after the first on each connection: a fresh
    // connection's first request waits for the server to take the connection up,
    // and all connections of a run open at once.
    std::vector<double> keptAliveLatencies;
    int failures = 0;
    std::string firstFailure;
    // For a timed run: the requests answered from the moment every connection
    // was open until the run stopped sending, and that window's length.
    int inWindow = 0;
    double windowSeconds = 0.0;

    // Adds the requests of another run, as if both were one run of their
    // lengths together.
    void Add(const LoadResult& other);
    double PerSecond() const;
    // The latency below which the share of requests came.
    double Percentile(double share) const;
    // The same of the requests after the first on each connection.
    double KeptAlivePercentile(double share) const;
};

// At least `total` requests over `connections` connections kept alive (opened
// again when the server closes one), and more until `atLeastSeconds` have
// passed; request n is sent as the bytes `request(n)`. With `expected`, an
// answer with other bytes counts as a failure. The run starts once every connection is open; a
// timed run's rate counts the answers that came before it stopped sending, as wrk
// counts them, so that neither the opening of 256 connections nor the last
// answers of the slowest ones weigh on the rate of many connections more than
// on that of one.
LoadResult Drive(int port, int connections, int total, const std::function<std::string(int)>& request,
    double atLeastSeconds = 0.0, const std::string* expected = nullptr);

} // namespace korvex::bench
