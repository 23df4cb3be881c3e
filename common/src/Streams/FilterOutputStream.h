#pragma once
// An output stream over another one (its target). Every operation forwards to
// the target unless a kind says otherwise. Destroying the filter does not close
// the target; it deletes it when owned.
#include "Library/DLLExport.h"
#include "Streams/OutputStream.h"

class DLLExport FilterOutputStream : public OutputStream {
public:
    FilterOutputStream(OutputStream& target, bool ownsTarget);
    ~FilterOutputStream() override;
    FilterOutputStream(const FilterOutputStream&) = delete;
    FilterOutputStream& operator=(const FilterOutputStream&) = delete;

    void Write(const char* data, size_t size) override;
    void Close() override;
    void Flush() override;

protected:
    OutputStream& Target() const { return *m_target; }

private:
    OutputStream* m_target;
    bool m_ownsTarget;
};
