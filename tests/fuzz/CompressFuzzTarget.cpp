// libFuzzer entry point for the splay coder of compressed pages.
//
// The first two bytes of an input choose how many bytes to decode, the rest is the code. Any
// code must decode to that many bytes or end in an EFileError, having used no more code bytes
// than it was given. The callers never ask for more than eight bytes per code byte (the coder
// spends at least one bit on a byte), so neither does this target.
//
// The same bytes also go the other way: whatever is encoded decodes to itself, with every code
// byte used, which is what the page list checks when it reads a coded page back.
#include "library/VmStore/VmCompress.h"
#include "platform/core/Errors.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void Finding(const char* what)
{
    std::fprintf(stderr, "splay coder fuzz finding: %s\n", what);
    std::abort();
}

qint64 Consumed(const QByteArray& coded, qint64 count)
{
    qint64 at = 0;
    TVmCompress coder([&](char* buffer, qint64 max) {
        const qint64 n = std::min(max, qint64(coded.size()) - at);
        std::memcpy(buffer, coded.constData() + at, size_t(n));
        at += n;
        return n;
    });
    for (qint64 i = 0; i < count; ++i)
        coder.DecodeByte();
    return coder.BytesConsumed();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const qint64 wanted = data[0] | (qint64(data[1]) << 8);
    const QByteArray code(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    const qint64 count = std::min<qint64>(wanted, qint64(code.size()) * 8);

    try {
        const QByteArray plain = TVmCompress::Decode(code, count);
        if (plain.size() != count)
            Finding("the decoder gave another number of bytes");
        if (Consumed(code, count) > code.size())
            Finding("the decoder used more code than it was given");
    } catch (const vp::EFileError&) {
    }

    const QByteArray coded = TVmCompress::Encode(code);
    if (TVmCompress::Decode(coded, code.size()) != code)
        Finding("encoded bytes decode differently");
    if (Consumed(coded, code.size()) != coded.size())
        Finding("decoding stops short of the end of its code");
    return 0;
}
