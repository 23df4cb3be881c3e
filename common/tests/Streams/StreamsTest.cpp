// The stream family as one table: each case builds a pipeline, drives it and
// describes what it saw as a short trace.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <istream>
#include <sstream>
#include <string>
#include <vector>

#include "Crypto/Crc32.h"
#include "Crypto/RijndaelTransformation.h"
#include "Crypto/Sha1.h"
#include "Crypto/ZlibTransformation.h"
#include "Streams/BufferedOutputStream.h"
#include "Streams/CountingOutputStream.h"
#include "Streams/FileInputStream.h"
#include "Streams/FileOutputStream.h"
#include "Streams/HashInputStream.h"
#include "Streams/HashOutputStream.h"
#include "Streams/InputStreamBuffer.h"
#include "Streams/OutputStreamBuffer.h"
#include "Streams/PartialInputStream.h"
#include "Streams/StdInputStream.h"
#include "Streams/Streams.h"
#include "Streams/StringInputStream.h"
#include "Streams/StringOutputStream.h"
#include "Streams/SuffixInputStream.h"
#include "Streams/TransformationInputStream.h"
#include "Streams/TransformationOutputStream.h"
#include "Diagnostics/exceptions.h"
#include "support/Hex.h"
#include "support/FifoWait.h"
#include "support/TempDir.h"

namespace {

using korvex::test::ToHex;

// Hands out at most `step` bytes per Read and answers 0 ("nothing this time")
// before every other piece, as sockets and filters may.
class ShortReadStream : public InputStream {
public:
    // step must be at least 1: with 0 every read before the end would give 0 bytes, and a loop
    // that waits for -1 would not finish.
    ShortReadStream(std::string data, size_t step, bool emptyReads)
        : m_data(std::move(data)), m_step(step), m_emptyReads(emptyReads)
    {
    }
    int64_t Read(void* buffer, size_t size) override
    {
        // Checked before the empty answer, so the end is reported at once and again on each later
        // read.
        if (m_position >= m_data.size())
            return -1;
        // Answers alternate: 0, a piece, 0, a piece. The counter moves only when empty reads are
        // on and data is left, and Reset does not set it back.
        if (m_emptyReads && (m_calls++ % 2) == 0)
            return 0;
        // The smallest of what the caller has room for, the step, and the rest. With 20 bytes and
        // step 3 the last piece has 2 bytes.
        const size_t count = std::min({size, m_step, m_data.size() - m_position});
        std::memcpy(buffer, m_data.data() + m_position, count);
        m_position += count;
        return static_cast<int64_t>(count);
    }
    // Counts instead of setting a flag, so a test can tell one close from two.
    void Close() override { ++closed; }
    void Reset() override { m_position = 0; }
    int closed = 0;

private:
    std::string m_data;
    size_t m_step;
    bool m_emptyReads;
    size_t m_position = 0;
    int m_calls = 0;
};

// Delivers one byte per read and records the time-out of each ReadTimeout; once
// its bytes are gone it answers -2, as a socket whose time passed does.
class SlowStream : public InputStream {
public:
    explicit SlowStream(std::string data) : m_data(std::move(data)) {}
    // A plain read is recorded as well, with a time-out of 0.
    int64_t Read(void* buffer, size_t size) override { return ReadTimeout(buffer, size, 0); }
    int64_t ReadTimeout(void* buffer, size_t size, int timeoutMs) override
    {
        // Noted before the end is checked, so a read that gives -2 also leaves an entry.
        timeouts.push_back(timeoutMs);
        if (m_position >= m_data.size())
            return -2;
        if (size == 0)
            return 0;
        // One byte however large the buffer is, which forces a caller that wants more to come
        // back.
        static_cast<char*>(buffer)[0] = m_data[m_position++];
        return 1;
    }
    std::vector<int> timeouts;

private:
    std::string m_data;
    size_t m_position = 0;
};

// Records every write's size and every flush and close.
class RecordingOutputStream : public OutputStream {
public:
    // bytes shows what arrived, trace how it was cut up: the same five bytes may be "w5 " or "w3
    // w2 ".
    void Write(const char* data, size_t size) override
    {
        bytes.append(data, size);
        trace += "w" + std::to_string(size) + " ";
    }
    void Flush() override { trace += "f "; }
    void Close() override { trace += "c "; }
    std::string bytes;
    std::string trace;
};

// The letters a to z, over and over. Neighbouring bytes differ, so a lost or doubled byte shifts
// the text and shows in a comparison.
std::string Bytes(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += static_cast<char>('a' + i % 26);
    return text;
}

// The rows repeat after 97, about every 669 bytes, which lies well inside deflate's 32 KiB window.
// The 20690 bytes therefore shrink far below a quarter.
std::string Sample()
{
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "row " + std::to_string(i % 97) + ";";
    return text;
}

// Runs `action`; an exception becomes "throw:<text>".
std::string Catching(const std::function<std::string()>& action)
{
    try {
        return action();
    } catch (const KXException& e) {
        // Only the library's exception becomes text; other exceptions pass through and fail the
        // running test.
        return std::string("throw:") + e.what();
    }
}

// Ends on -1 alone. 0 adds nothing and the loop goes on, and so does any other negative answer; a
// SlowStream, which ends with -2, would keep it running for ever.
std::string ReadAllInSteps(InputStream& in, size_t step)
{
    std::string result;
    std::vector<char> buffer(step);
    for (int64_t n; (n = in.Read(buffer.data(), step)) != -1;)
        result.append(buffer.data(), static_cast<size_t>(std::max<int64_t>(n, 0)));
    return result;
}

// 32 bytes, the length that both users of the key pass along with its pointer.
const std::string Key = std::string(32, '\x42');

// Gives a new cipher for a filter to own: filters delete what they get as a pointer and leave
// alone what they get as a reference. Counter mode applies the same key stream both ways, so the
// encrypting flag serves for decryption too. Each new object starts the counter afresh, which is
// why two of them can undo each other.
RijndaelTransformation* NewCipher()
{
    return new RijndaelTransformation(
        true, RijndaelTransformation::CounterMode, reinterpret_cast<const unsigned char*>(Key.data()), 32);
}

// run gets an empty folder of its own. expected is compared whole, and "{dir}" in it stands for
// that folder's path.
struct StreamCase {
    const char* name;
    std::function<std::string(const korvex::test::TempDir&)> run;
    std::string expected;
};

const std::vector<StreamCase>& Cases()
{
    // Built once, at the first call; the reference handed out stays valid until the program ends.
    static const std::vector<StreamCase> cases = {
        {"string reads, availability, skip and seek",
            [](auto&) {
                const std::string abc = "abc";
                StringInputStream in(abc);
                char buffer[8];
                std::ostringstream t;
                // Operands of << are evaluated from left to right since C++17, and the traces
                // depend on it: each call sees the position that the one before it left.
                t << in.Available() << " " << in.Read(buffer, 2) << " " << in.Available() << " ";
                t << in.Read(buffer, 5) << " " << in.Available() << " " << in.Read(buffer, 5) << " ";
                // At the end even a read of 0 bytes gives -1. Skips and seeks are clamped to the
                // text: back 10 moves 3, forward 10 moves 3, Seek(-5) lands on 0 and Seek(99) on
                // 3.
                t << in.Read(buffer, 0) << " " << in.Skip(-10) << " " << in.Skip(10) << " ";
                t << in.Seek(-5) << " " << in.Seek(99);
                return t.str();
            },
            "3 2 1 1 -1 -1 -1 -3 3 0 3"},
        {"ReadToString of nothing and after the end",
            [](auto&) {
                StringInputStream in("xy", 2);
                std::string text = "old";
                std::ostringstream t;
                // Asking for nothing still clears the old text, and so does the read after the end
                // that returns -1.
                t << in.ReadToString(text, 0) << "[" << text << "] ";
                t << in.ReadToString(text, 5) << "[" << text << "] ";
                t << in.ReadToString(text, 5) << "[" << text << "]";
                return t.str();
            },
            "0[] 2[xy] -1[]"},
        {"base skip: forwards reads, negative throws",
            [](auto&) {
                ShortReadStream in(Bytes(10), 3, false);
                std::ostringstream t;
                // With pieces of 3, skipping 4 takes more than one read. The second skip is cut to
                // the 6 bytes left, and going back cannot be done by reading, so it throws.
                t << in.Skip(4) << " " << in.Skip(100) << " ";
                t << Catching([&] { return std::to_string(in.Skip(-1)); });
                return t.str();
            },
            "4 6 throw:Invalid negative skip"},
        {"base ReadTimeout and Reset",
            [](auto&) {
                StringInputStream source("abc", 3);
                // A window of 3 bytes from offset 0. It supports a timed read, and a request for 4
                // bytes gives the 3 there are.
                PartialInputStream in(source, 3, 0);
                char buffer[4];
                std::ostringstream t;
                t << in.ReadTimeout(buffer, 4, 0) << " ";
                ShortReadStream plain("x", 1, false);
                t << Catching([&] { return std::to_string(plain.ReadTimeout(buffer, 1, 10)); }) << " ";
                t << Catching([&] {
                    // Overrides the one method it must, so Reset is the base class's, which
                    // throws.
                    struct Bare : InputStream {
                        int64_t Read(void*, size_t) override { return -1; }
                    } bare;
                    bare.Reset();
                    return std::string("no");
                });
                return t.str();
            },
            "3 throw:Timeout read not implemented by current stream class "
            "throw:Reset is not implemented by the subclass of InputStream"},
        {"file: read, skip clamps at the size, seek and reset",
            [](auto& dir) {
                korvex::test::WriteFile(dir / "f.bin", "0123456789");
                FileInputStream in((dir / "f.bin").wstring());
                char buffer[4];
                std::ostringstream t;
                // After 4 bytes 6 are left, and a skip of 100 moves just those 6. The read at the
                // end gives -1, yet a skip back of 3 makes 3 bytes readable again.
                t << in.Read(buffer, 4) << " " << in.Available() << " " << in.Skip(100) << " ";
                t << in.Read(buffer, 4) << " " << in.Skip(-3) << " " << in.Read(buffer, 4) << " ";
                in.Reset();
                t << in.GetReadBytes() << " " << in.Seek(-2) << " " << in.Seek(50) << " ";
                in.Close();
                // A second Close is accepted silently; the read after it is what throws.
                in.Close();
                t << Catching([&] { return std::to_string(in.Read(buffer, 1)); });
                return t.str();
            },
            "4 6 6 -1 -3 3 0 0 10 throw:File input stream is not opened"},
        {"file: a spread read fills the pieces in order, from the position on",
            [](auto& dir) {
                korvex::test::WriteFile(dir / "f.bin", "0123456789");
                FileInputStream in((dir / "f.bin").wstring());
                // From position 1 the 7 bytes fill a with 123 and then b with 4567.
                in.Seek(1);
                char a[3] = {};
                char b[4] = {};
                std::ostringstream t;
                t << in.ReadSpread({{a, 3}, {b, 4}}) << " " << std::string(a, 3) << "|" << std::string(b, 4) << " ";
                // Gives 8, not 7: the value follows the position in the file, which the Seek had
                // already moved to 1.
                t << in.GetReadBytes() << " ";
                char c[2] = {};
                t << in.Read(c, 2) << " " << std::string(c, 2) << " ";
                // At the end the spread read gives -1 and leaves the pieces alone, so a still
                // begins with the 1 read earlier.
                t << in.ReadSpread({{a, 3}, {b, 4}}) << " " << a[0] << " " << in.ReadSpread({{a, 3}});
                return t.str();
            },
            "7 123|4567 8 2 89 -1 1 -1"},
        {"file: open errors and creating a missing file",
            [](auto& dir) {
                FileInputStream in;
                // The failed Open leaves the stream closed, so the same object can be opened
                // below. The last Open meets a stream that is still open and throws, although the
                // file exists.
                std::string t = Catching([&] {
                    in.Open((dir / "missing").wstring(), false);
                    return std::string("opened");
                });
                in.Open((dir / "created").wstring(), true);
                t += " " + std::to_string(in.Available()) + " ";
                t += Catching([&] {
                    in.Open((dir / "created").wstring(), true);
                    return std::string("again");
                });
                return t;
            },
            "throw:Failed to read file info 0 throw:File input stream is already opened"},
        {"file output: modes",
            [](auto& dir) {
                const auto path = (dir / "out.txt").wstring();
                {
                    // Each block ends the stream's life, so the file is closed before the next one
                    // opens it.
                    FileOutputStream out(path, FileOutputStream::EOverwrite);
                    out.WriteString("abc");
                }
                {
                    FileOutputStream out(path, FileOutputStream::EAppend);
                    out.WriteString("def");
                    out.WriteByte(0x147); // the low 8 bits: 'G'
                    out.Flush();
                }
                std::string t = korvex::test::ReadFile(dir / "out.txt") + " ";
                // ECreateNew refuses a file that exists; the message ends with the path, directly
                // after the text.
                t += Catching([&] {
                    FileOutputStream out(path, FileOutputStream::ECreateNew);
                    return std::string("created");
                });
                {
                    // The value 7 starts the file afresh: the earlier "abcdefG" is gone in the
                    // final text. Seek(1) then lets Y replace the y, which gives "xYz".
                    FileOutputStream out(path, static_cast<FileOutputStream::TFileOpenMode>(7));
                    out.WriteString("xyz");
                    out.Seek(1);
                    out.WriteString("Y");
                    out.Close();
                    t += " " + Catching([&] {
                        out.WriteString("late");
                        return std::string("written");
                    });
                }
                return t + " " + korvex::test::ReadFile(dir / "out.txt");
            },
            "abcdefG throw:File output stream file already exists{dir}/out.txt "
            "throw:File output stream already closed xYz"},
        {"partial window beyond the source's end",
            [](auto&) {
                StringInputStream source("0123456789AB", 12);
                // The arguments are length and offset. 5 bytes from offset 10 of a 12-byte source
                // leave 2, and the window reports those 2 instead of its nominal length.
                PartialInputStream in(source, 5, 10);
                char buffer[8];
                std::string t = std::to_string(in.Available()) + " ";
                const int64_t n = in.Read(buffer, 8);
                t += std::string(buffer, static_cast<size_t>(n)) + " " + std::to_string(in.Read(buffer, 8));
                return t;
            },
            "2 AB -1"},
        {"partial window: skip clamps, reset returns to the window",
            [](auto&) {
                StringInputStream source("0123456789", 10);
                // The window covers "3456". A skip back at its start moves 0, and a skip of 9
                // after one of 2 moves the 2 left. After Reset the read gives 4 bytes, printed
                // directly before their text.
                PartialInputStream in(source, 4, 3);
                char buffer[8];
                std::ostringstream t;
                t << in.Skip(-5) << " " << in.Skip(2) << " " << in.Skip(9) << " " << in.Read(buffer, 8) << " ";
                in.Reset();
                t << in.Read(buffer, 8) << std::string(buffer, 4) << " ";
                StringInputStream shortSource("01", 2);
                t << Catching([&] {
                    // Offset 3 lies beyond a source of 2 bytes, so the constructor itself throws
                    // and no stream is made.
                    PartialInputStream tooFar(shortSource, 4, 3);
                    return std::string("built");
                });
                return t.str();
            },
            "0 2 2 -1 43456 throw:Failed to reset partial input stream"},
        {"suffix of 10 over 25 bytes",
            [](auto&) {
                const std::string data = Bytes(25);
                StringInputStream source(data);
                // Holds back the last 10 of 25 bytes: reading ends after 15, in pieces of 4, 4, 4
                // and 3, and the rest is the suffix.
                SuffixInputStream in(source, 10);
                const std::string body = ReadAllInSteps(in, 4);
                return body + " " + in.GetSuffix();
            },
            "abcdefghijklmno pqrstuvwxy"},
        {"suffix with large reads, skip back and reset",
            [](auto&) {
                const std::string data = Bytes(25);
                StringInputStream source(data);
                SuffixInputStream in(source, 10);
                char buffer[64];
                std::ostringstream t;
                // After 12 bytes the skip back moves to position 8. The large read then gives the
                // 7 bytes from i to o and stops before the suffix, though its buffer has room for
                // it.
                t << in.Read(buffer, 12) << std::string(buffer, 12) << " " << in.Skip(-4) << " ";
                t << in.Read(buffer, 64) << std::string(buffer, 7) << " ";
                in.Reset();
                t << ReadAllInSteps(in, 64) << " " << in.GetSuffix();
                return t.str();
            },
            "12abcdefghijkl -4 7ijklmno abcdefghijklmno pqrstuvwxy"},
        {"suffix longer than the source",
            [](auto&) {
                const std::string data = Bytes(9);
                StringInputStream source(data);
                // 9 bytes cannot hold a suffix of 10, so the stream throws instead of passing them
                // off as body.
                SuffixInputStream in(source, 10);
                return Catching([&] { return ReadAllInSteps(in, 4); });
            },
            "throw:Stream is too short to get whole suffix"},
        {"counting",
            [](auto&) {
                RecordingOutputStream target;
                CountingOutputStream out(target, false);
                // Calls pass through one for one, seen as w3 w2 f c, while the count adds up to 3
                // + 2 = 5.
                out.Write("abc", 3);
                out.WriteString("de");
                out.Flush();
                out.Close();
                return std::to_string(out.GetCount()) + " " + target.trace;
            },
            "5 w3 w2 f c "},
        {"buffered with a 4-byte buffer",
            [](auto&) {
                RecordingOutputStream target;
                // A buffer of 4 cuts 10 bytes into two writes of 4 and keeps 2. The count says 10
                // already, since it covers what was accepted, not what was passed on; Flush sends
                // the last 2 and then flushes the target.
                BufferedOutputStream out(target, false, 4);
                out.Write("0123456789", 10);
                std::string t = target.trace + "| " + std::to_string(out.GetCount()) + " | ";
                out.Flush();
                return t + target.trace + target.bytes;
            },
            "w4 w4 | 10 | w4 w4 w2 f 0123456789"},
        {"deflate written, inflated while read (raw and zlib)",
            [](auto&) {
                std::string t;
                for (bool raw : {true, false}) {
                    std::string compressed;
                    {
                        StringOutputStream target(compressed);
                        // Leaving this block destroys the filter, which sends the end of the
                        // deflate stream. Reading compressed earlier would find it cut short.
                        TransformationOutputStream out(target, new ZlibTransformation(true, raw));
                        const std::string sample = Sample();
                        // Pieces of 777 bytes make the compressor carry its state over 27 writes,
                        // the last one shorter.
                        for (size_t i = 0; i < sample.size(); i += 777)
                            out.Write(sample.data() + i, std::min<size_t>(777, sample.size() - i));
                    }
                    TransformationInputStream in(
                        new StringInputStream(compressed), new ZlibTransformation(false, raw));
                    t += ReadAllInSteps(in, 100) == Sample() ? "same " : "different ";
                    t += compressed.size() < Sample().size() / 4 ? "smaller " : "larger ";
                }
                return t;
            },
            "same smaller same smaller "},
        {"flush of an empty deflate stream, twice",
            [](auto&) {
                std::string compressed;
                StringOutputStream target(compressed);
                // Lent by reference, so it has to be declared before the filter that uses it and
                // is destroyed after it.
                ZlibTransformation zlib(true, true);
                TransformationOutputStream out(target, zlib);
                out.Flush();
                // Adds nothing: the result stays 03 00, the deflate form of no data, which
                // inflates to 0 bytes.
                out.Flush();
                TransformationInputStream in(new StringInputStream(compressed), new ZlibTransformation(false, true));
                return ToHex(compressed) + " " + std::to_string(Streams::ReadStream(in).size());
            },
            "0300 0"},
        {"deflate: write after flush starts a new stream; close does not flush",
            [](auto&) {
                RecordingOutputStream target;
                TransformationOutputStream out(target, new ZlibTransformation(true, false));
                out.WriteString("first");
                // Close reaches the target with none of the compressed bytes before it. The later
                // Flush sends them, 13 for "first": 2 of zlib header, 7 of data and 4 of checksum.
                // Code that needs the data must flush before it closes.
                out.Close();
                std::string t = target.trace + "| ";
                out.Flush();
                t += target.trace;
                return t;
            },
            "c | c w13 f "},
        {"AES counter mode through both streams, whole blocks between calls",
            [](auto&) {
                const std::string plain = Bytes(5000);
                std::string encrypted;
                {
                    StringOutputStream target(encrypted);
                    TransformationOutputStream out(target, NewCipher());
                    // 999 is 62 blocks of 16 and 7 bytes more, so the writes end inside a block
                    // and the filter has to carry the remainder over. The last write has 5 bytes.
                    for (size_t i = 0; i < plain.size(); i += 999)
                        out.Write(plain.data() + i, std::min<size_t>(999, plain.size() - i));
                }
                // The yardstick: a second cipher with the same key takes the whole text in one
                // call. The pieces above must give the same bytes.
                RijndaelTransformation reference(
                    true, RijndaelTransformation::CounterMode, reinterpret_cast<const unsigned char*>(Key.data()), 32);
                std::string expected(plain.size(), '\0');
                // Passed by address together with the output, as the room there is for the result.
                int room = static_cast<int>(expected.size());
                reference.Transform(reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()),
                    reinterpret_cast<unsigned char*>(expected.data()), &room);
                // Pieces of 333 bytes do not fit whole blocks either, and the empty reads in
                // between must not be taken for the end.
                ShortReadStream source(encrypted, 333, true);
                TransformationInputStream in(source, NewCipher());
                std::string t = encrypted == expected ? "ciphertext ok " : "ciphertext wrong ";
                t += ReadAllInSteps(in, 700) == plain ? "round trip" : "garbled";
                // After Reset the stream can be read through again; this step checks the length of
                // 5000, not the content.
                in.Reset();
                return t + " " + std::to_string(Streams::ReadStream(in).size());
            },
            "ciphertext ok round trip 5000"},
        {"inflating data that is not deflate",
            [](auto&) {
                // A zlib header has 8 in the low half of its first byte. 0xFF has 15 there, so the
                // data is refused at the start.
                const std::string garbage(100, '\xFF');
                TransformationInputStream in(new StringInputStream(garbage), new ZlibTransformation(false, false));
                return Catching([&] { return Streams::ReadStream(in); });
            },
            "throw:"},
        {"hash filters: CRC while reading, SHA-1 while writing",
            [](auto&) {
                StringInputStream source("123456789", 9);
                HashInputStream in(source, new Crc32());
                Streams::ReadStream(in);
                // The filter returns its hash as the base type; the cast back holds because a
                // Crc32 was passed in above.
                std::string t = std::to_string(static_cast<Crc32&>(in.Hash()).Value() == 0xCBF43926u) + " ";
                // Reset restarts the hash with the source. The second value is the CRC of "1234"
                // alone, which it would not be if the first nine bytes still counted.
                in.Reset();
                char buffer[4];
                in.Read(buffer, 4);
                t += std::to_string(static_cast<Crc32&>(in.Hash()).Value() == 0x9BE3E0A3u) + " ";

                std::string written;
                Sha1 sha;
                {
                    // The filter owns the string stream but borrows sha, which must outlive it, as
                    // the digest is taken after the block.
                    HashOutputStream out(new StringOutputStream(written), sha);
                    out.WriteString("ab");
                    out.WriteString("c");
                }
                std::string digest(20, '\0');
                // 20 bytes is the size of a SHA-1 digest. The text went in as "ab" and "c", and
                // the digest is that of "abc".
                sha.Finish(reinterpret_cast<unsigned char*>(digest.data()), 20);
                return t + written + " " + ToHex(digest);
            },
            "1 1 abc a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"std input stream: read, skip, reset",
            [](auto&) {
                // The adapter takes over the standard stream and deletes it.
                StdInputStream in(new std::istringstream("hello world"));
                char buffer[16];
                std::ostringstream t;
                t << in.Read(buffer, 5) << " " << in.Skip(1) << " " << in.Read(buffer, 16);
                t << std::string(buffer, 5) << " " << in.Read(buffer, 16) << " ";
                // The reads before have run into the end of the standard stream; Reset must make
                // it readable again, and the next read gives 5 bytes.
                in.Reset();
                t << in.Read(buffer, 5);
                return t.str();
            },
            "5 1 5world -1 5"},
        {"Transfer copies to the end or a count",
            [](auto&) {
                const std::string data = Bytes(100000);
                StringInputStream whole(data);
                std::string copy;
                StringOutputStream out(copy);
                std::ostringstream t;
                // -1 copies to the end, whereas 0 below copies nothing. A count is a demand:
                // 200000 from 100000 bytes throws instead of returning what there was.
                t << Streams::Transfer(whole, out, -1) << " " << (copy == data) << " ";
                StringInputStream again(data);
                t << Streams::Transfer(again, out, 0) << " " << Streams::Transfer(again, out, 70000) << " ";
                StringInputStream tooShort(data);
                t << Catching([&] { return std::to_string(Streams::Transfer(tooShort, out, 200000)); });
                return t.str();
            },
            "100000 1 0 70000 throw:transfer error"},
        {"Transfer with a count over a source that returns short and empty reads",
            [](auto&) {
                ShortReadStream source(Bytes(1000), 7, true);
                std::string copy;
                StringOutputStream out(copy);
                std::ostringstream t;
                // 995 is 142 pieces of 7 and 1 byte more, so the last read must be cut to 1. That
                // leaves 5 bytes in the source, one too few for the 6 asked for next.
                t << Streams::Transfer(source, out, 995) << " " << (copy == Bytes(995)) << " ";
                t << Catching([&] { return std::to_string(Streams::Transfer(source, out, 6)); });
                return t.str();
            },
            "995 1 throw:transfer error"},
        {"ReadStream appends to the text; a file is read to its end when it grew or shrank after opening",
            [](auto& dir) {
                const std::string data = Bytes(70000);
                StringInputStream whole(data);
                // Text already in the target stays in front of what is read.
                std::string text = "kept:";
                Streams::ReadStream(whole, text);
                std::ostringstream t;
                t << (text == "kept:" + data) << " ";
                const std::filesystem::path path = dir / "changing.bin";
                korvex::test::WriteFile(path, "0123456789");
                FileInputStream grown(path.wstring());
                // The stream was opened at 10 bytes and the file grows by 6. All 16 must come, so
                // the size seen at opening cannot be the limit.
                std::ofstream(path, std::ios::binary | std::ios::app) << "abcdef";
                t << Streams::ReadStream(grown) << " ";
                FileInputStream shrunk(path.wstring());
                // Opened at 16 bytes, then cut to 4. The result is just "0123", without filler for
                // the missing 12.
                std::filesystem::resize_file(path, 4);
                t << Streams::ReadStream(shrunk) << " ";
                ShortReadStream unannounced(data, 333, true);
                t << (Streams::ReadStream(unannounced) == data);
                return t.str();
            },
            "1 0123456789abcdef 0123 1"},
        {"ReadExactly through short and empty reads; false when the source ends first",
            [](auto&) {
                ShortReadStream source(Bytes(20), 3, true);
                char buffer[16] = {};
                std::ostringstream t;
                // 10 bytes come as 3, 3, 3 and 1 with empty reads between them. Asking for 0 then
                // succeeds, and asking for 11 fails because 10 are left.
                t << Streams::ReadExactly(source, buffer, 10) << std::string(buffer, 10) << " ";
                t << Streams::ReadExactly(source, buffer, 0) << " ";
                t << Streams::ReadExactly(source, buffer, 11);
                return t.str();
            },
            "1abcdefghij 1 0"},
        {"ReadExactly within a time: each read waits for what is left of it",
            [](auto&) {
                SlowStream source("abcd");
                char buffer[4] = {};
                std::ostringstream t;
                t << Streams::ReadExactly(source, buffer, 3, 5000) << std::string(buffer, 3) << " ";
                // Checked before the later reads add entries of their own: three bytes took three
                // reads.
                bool bounded = source.timeouts.size() == 3;
                // No wait may be 0 or less, or longer than the whole time allowed, since each gets
                // what remains of the 5000.
                for (int timeout : source.timeouts)
                    bounded = bounded && timeout > 0 && timeout <= 5000;
                // One byte is left for a request of 2, so the next read gives -2 and the answer is
                // false. The call without a time meets the same -2 and must also stop instead of
                // trying on.
                t << bounded << " " << Streams::ReadExactly(source, buffer, 2, 5000) << " ";
                t << Streams::ReadExactly(source, buffer, 2);
                return t.str();
            },
            "1abc 1 0 0"},
        {"fixed-size numbers",
            [](auto&) {
                std::string bytes;
                StringOutputStream out(bytes);
                // true writes the highest byte first, 01 02 03 04, and false the lowest first, 04
                // 03 02 01.
                Streams::WriteUint32(out, 0x01020304u, true);
                Streams::WriteUint32(out, 0x01020304u, false);
                Streams::WriteUint64(out, 0x0102030405060708ull, true);
                Streams::WriteUint64(out, 0x0102030405060708ull, false);
                return ToHex(bytes);
            },
            "01020304040302010102030405060708"
            "0807060504030201"},
        {"standard stream buffers over the stream family",
            [](auto&) {
                std::string written;
                StringOutputStream target(written);
                {
                    // This form refers to target without owning it; the buffer itself is the
                    // caller's to delete.
                    OutputStreamBuffer* buffer = target.ToStreambufRef();
                    std::ostream out(buffer);
                    out << "n=" << 42 << ';' << std::string(1500, 'x');
                    out.flush(); // passes nothing on by itself
                    // Deleting the buffer is what passes the held bytes on, so it has to happen
                    // before written is measured: 5 characters and 1500 x make 1505. The ostream
                    // destroyed afterwards does not touch its buffer.
                    delete buffer;
                }
                std::string t = std::to_string(written.size()) + " ";
                // This form owns the stream it was made from, so the one delete below releases
                // both.
                InputStreamBuffer* buffer = (new StringInputStream(written))->ToStreambuf();
                std::istream in(buffer);
                std::string word;
                in >> word;
                t += word.substr(0, 5) + " ";
                // Lies beyond the 1505 bytes and must not count as a failure: a failed seek would
                // leave the istream in an error state, and the seek to 1 would then do nothing.
                in.seekg(2000);
                in.seekg(1);
                t += static_cast<char>(in.get());
                // Jumps far ahead after a step back to the start; position 1400 lies in the run of
                // x.
                in.seekg(1400);
                t += static_cast<char>(in.get());
                delete buffer;
                return t;
            },
            "1505 n=42; =x"},
    };
    return cases;
}

} // namespace

TEST(Streams, TableOfCases)
{
    for (const StreamCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so cases can reuse names such as f.bin.
        korvex::test::TempDir dir("korvex-streams");
        std::string expected = c.expected;
        const std::string marker = "{dir}";
        // Puts the real path in, as the folder's name is not known when the table is built; the
        // first marker is replaced.
        if (const size_t at = expected.find(marker); at != std::string::npos)
            expected.replace(at, marker.size(), dir.Path().string());
        // An exception that a case does not catch itself is compared as text too, so it fails that
        // case alone.
        EXPECT_EQ(Catching([&] { return c.run(dir); }), expected);
    }
}

TEST(Streams, FilterDestructionClosesTheSourceAndDeletesOnlyWhatItOwns)
{
    ShortReadStream borrowed("abc", 1, false);
    {
        PartialInputStream window(borrowed, 2, 0);
    }
    // Exactly one close, made by the window's destructor; the source itself is still usable here.
    EXPECT_EQ(borrowed.closed, 1);
    // Owned pieces are deleted with the filter (the sanitizer reports any leak).
    RecordingOutputStream target;
    {
        HashOutputStream owned(new CountingOutputStream(target, false), new Crc32());
        owned.WriteString("x");
    }
    // The write got through, but destroying the chain passes neither a flush nor a close on to the
    // borrowed target.
    EXPECT_EQ(target.trace, "w1 ");
}

// File input streams open regular files only: a FIFO in a file's place (which
// another local process may plant) is refused at once, where opening it would
// wait for an other end that may never come; a folder and a device are refused
// too. Output streams refuse, at once, a FIFO that nobody reads, and nothing is
// emptied or written.
TEST(Streams, FileStreamsOpenRegularFilesOnly)
{
    korvex::test::TempDir dir("korvex-streams");
    const std::filesystem::path fifo = dir / "pipe";
    // Without the FIFO the rows below would test a missing path, so the test stops here if it
    // cannot be made.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    using Opener = std::function<void(const std::filesystem::path&)>;
    const Opener input = [](const std::filesystem::path& path) {
        FileInputStream in;
        in.Open(path.wstring(), false);
    };
    const auto output = [](FileOutputStream::TFileOpenMode mode) -> Opener {
        // mode is captured by value, because the parameter is gone by the time the opener runs.
        return [mode](const std::filesystem::path& path) { FileOutputStream out(path.wstring(), mode); };
    };
    const struct {
        const char* name;
        std::filesystem::path path;
        Opener open;
    } cases[] = {
        {"read a FIFO", fifo, input},
        {"read a folder", dir.Path(), input},
        {"read a device", "/dev/null", input},
        {"overwrite a FIFO", fifo, output(FileOutputStream::EOverwrite)},
        {"append to a FIFO", fifo, output(FileOutputStream::EAppend)},
        {"overwrite a folder", dir.Path(), output(FileOutputStream::EOverwrite)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string result;
        // The helper watches for an open that hangs on the FIFO, so a wrong open is reported
        // instead of blocking the test program.
        EXPECT_TRUE(korvex::test::EndsWithoutWaitingOnFifo(fifo, [&] {
            result = Catching([&] {
                c.open(c.path);
                return std::string("opened");
            });
        })) << "the open waited";
        // Input and output streams give the same message here, with the path directly after it.
        EXPECT_EQ(result, "throw:Failed to open file input stream" + c.path.string());
    }
}

// An output stream writes into a device, or a FIFO that has a reader, where it
// stands: never replaced by a file (a link to /dev/null stays a link to the
// device). Appending moves to the end first, which a FIFO has not.
TEST(Streams, FileOutputStreamsWriteInPlaceIntoADeviceOrAFifoThatHasAReader)
{
    korvex::test::TempDir dir("korvex-streams");
    const std::filesystem::path link = dir / "null-link";
    std::filesystem::create_symlink("/dev/null", link);
    const std::filesystem::path fifo = dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const FileOutputStream::TFileOpenMode mode : {FileOutputStream::EOverwrite, FileOutputStream::EAppend}) {
        SCOPED_TRACE(mode);
        // 256 KiB is more than a Linux pipe holds by default, so the write to the FIFO finishes
        // only while the reader takes the data out.
        const std::string block(256 * 1024, 'x');
        const auto write = [&](const std::filesystem::path& path) {
            return Catching([&] {
                FileOutputStream out(path.wstring(), mode);
                out.Write(block.data(), block.size());
                // Closed inside the guarded call, so an error on closing also ends up in the
                // result.
                out.Close();
                return std::string("written");
            });
        };
        EXPECT_EQ(write(link), "written");
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        // is_symlink looks at the link itself, while this check follows it. Together they show
        // that neither the link nor what it points to was replaced.
        EXPECT_TRUE(std::filesystem::is_character_file(link));
        if (mode == FileOutputStream::EAppend)
            continue;
        // Has to exist before the stream opens the FIFO, since one without a reader is refused.
        korvex::test::FifoReader reader(fifo);
        std::string result;
        EXPECT_TRUE(korvex::test::EndsWithoutWaitingOnFifo(fifo, [&] { result = write(fifo); }));
        EXPECT_EQ(result, "written");
        // Every byte must have arrived, not just a write that reported success.
        EXPECT_EQ(reader.Take().size(), block.size());
        // symlink_status does not follow links, so this is the kind of the entry itself, still a
        // FIFO and not a file put in its place.
        EXPECT_EQ(std::filesystem::symlink_status(fifo).type(), std::filesystem::file_type::fifo);
    }
}
