#pragma once
// A standard stream buffer that reads an InputStream through a 1024-byte get
// area. Owns the stream when given by pointer, borrows it by reference.
#include <cstdint>
#include <streambuf>

#include "Library/DLLExport.h"
#include "Streams/InputStream.h"

class DLLExport InputStreamBuffer : public std::basic_streambuf<char> {
public:
    explicit InputStreamBuffer(InputStream& stream);
    explicit InputStreamBuffer(InputStream* stream);
    ~InputStreamBuffer() override;
    InputStreamBuffer(const InputStreamBuffer&) = delete;
    InputStreamBuffer& operator=(const InputStreamBuffer&) = delete;

protected:
    int_type underflow() override;
    std::streamsize showmanyc() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    static constexpr int AreaSize = 1024;

    InputStream* m_stream;
    bool m_owned;
    char m_area[AreaSize];
    int64_t m_fetched;
};
