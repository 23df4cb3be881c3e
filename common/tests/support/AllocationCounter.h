#pragma once
// Counts the calls of the global allocation functions (operator new in all its
// forms) that the calling thread makes while a counter is alive. The test program
// replaces those functions with thin wrappers that forward to the next definition
// (the sanitizer runtime's or the C++ runtime's), so blocks are made and checked
// exactly as without the wrappers; only the count is added.
namespace korvex::test {

class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Allocations of this thread since the counter was made.
    long Count() const;

private:
    long m_start;
    bool m_wasCounting;
};

} // namespace korvex::test
