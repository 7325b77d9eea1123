#include "library/VmStore/VmCompress.h"

#include "platform/core/Errors.h"
#include "library/Vm3Const/Vm3Const.h"

#include <cstring>

TVmCompress::TVmCompress(QByteArray* output) : m_encode(true), m_output(output)
{
    ResetTree();
}

TVmCompress::TVmCompress(Source source) : m_encode(false), m_source(std::move(source))
{
    ResetTree();
}

TVmCompress::~TVmCompress()
{
    Finish();
}

void TVmCompress::Finish()
{
    if (!m_encode)
        return;
    if (m_bitCount > 0) {
        m_pending[m_pendingSize++] = char(m_bitBuffer & 0xff);
        m_bitBuffer = 0;
        m_bitCount = 0;
    }
    FlushOutput();
}

void TVmCompress::FlushOutput()
{
    m_output->append(m_pending, m_pendingSize);
    m_pendingSize = 0;
}

// Byte values 0..254 start with 8-bit codes and 255 with a 9-bit one: leaf 511 shares node 255
// with leaf 512, which never carries a symbol.
void TVmCompress::ResetTree()
{
    for (int i = 1; i <= 512; ++i)
        m_parent[i] = uint8_t((i - 1) / 2);
    for (int i = 0; i <= 255; ++i) {
        m_child[i][kLeft] = uint16_t(2 * i + 1);
        m_child[i][kRight] = uint16_t(2 * i + 2);
    }
}

// Appends `count` bits, the first to go out in the lowest bit; output bytes fill from their
// least significant bit up.
void TVmCompress::EmitBits(uint64_t bits, int count)
{
    m_bitBuffer |= bits << m_bitCount;
    m_bitCount += count;
    while (m_bitCount >= 8) {
        if (m_pendingSize == int(sizeof m_pending))
            FlushOutput();
        m_pending[m_pendingSize++] = char(m_bitBuffer & 0xff);
        m_bitBuffer >>= 8;
        m_bitCount -= 8;
    }
}

namespace {

// One step of semi-splaying: node `a` (a child of `b`, itself a child of `g`) takes the place of
// `b`'s sibling, which moves down under `b`. Returns `g`, where the walk goes on.
inline int SemiSplayStep(uint16_t (&child)[256][2], uint8_t (&parent)[513], int a, int b, int g)
{
    constexpr int left = 0, right = 1;
    const int bSide = child[g][left] == b ? left : right;
    const int u = child[g][1 - bSide];
    child[g][1 - bSide] = uint16_t(a);
    child[b][child[b][left] == a ? left : right] = uint16_t(u);
    parent[a] = uint8_t(g);
    parent[u] = uint8_t(b);
    return g;
}

}  // namespace

void TVmCompress::EncodeByte(uint8_t value)
{
    // The code is the path from the root to the leaf, and splaying walks that same path up from
    // the leaf: each edge's bit is read just before the step that moves it, which gives the
    // bits of the tree as it was before this byte. Walking up, each bit is shifted in at the
    // bottom, so the root's bit ends lowest: the order in which the code is sent. A path can
    // be up to 256 steps long; it goes out in pieces of at most 24 bits (longer paths are rare
    // but do occur).
    uint64_t pieces[11];
    int lengths[11];
    int piece = 0;
    uint64_t code = 0;
    int length = 0;
    auto record = [&](int parent, int node) {
        code = (code << 1) | uint64_t(m_child[parent][kRight] == node);
        if (++length == 24 && parent != 0) {
            pieces[piece] = code;
            lengths[piece++] = length;
            code = 0;
            length = 0;
        }
    };
    int a = value + 256;
    for (;;) {
        const int b = m_parent[a];
        record(b, a);
        if (b == 0)
            break;
        const int g = m_parent[b];
        record(g, b);
        a = SemiSplayStep(m_child, m_parent, a, b, g);
        if (a == 0)
            break;
    }
    // The last piece collected holds the bits nearest the root: it goes first.
    EmitBits(code, length);
    while (piece > 0) {
        --piece;
        EmitBits(pieces[piece], lengths[piece]);
    }
}

uint8_t TVmCompress::DecodeByte()
{
    int a = 0;
    while (a < 256) {
        if (m_bitIndex == 7) {
            if (m_inputAt == m_inputSize) {
                m_inputSize = m_source ? m_source(m_input, qint64(sizeof m_input)) : 0;
                m_inputAt = 0;
                if (m_inputSize <= 0) {
                    m_inputSize = 0;
                    throw vp::EFileError(Vm3Const().printer.CompressedEnd);
                }
            }
            m_inputByte = uint8_t(m_input[m_inputAt++]);
            ++m_consumed;
            m_bitIndex = 0;
        } else {
            ++m_bitIndex;
        }
        a = m_child[a][(m_inputByte >> m_bitIndex) & 1];
    }
    SplayLeaf(a - 256);
    return uint8_t((a - 256) & 0xff);
}

// Semi-splaying: every node on the path from the leaf moves up, halving its depth. The leaf
// (or node) takes the place of its parent's sibling, which moves down under the parent.
void TVmCompress::SplayLeaf(int value)
{
    int a = value + 256;
    for (;;) {
        int b = m_parent[a];
        if (b == 0)
            break;
        a = SemiSplayStep(m_child, m_parent, a, b, m_parent[b]);
        if (a == 0)
            break;
    }
}

QByteArray TVmCompress::Encode(const QByteArray& plain)
{
    QByteArray coded;
    coded.reserve(plain.size());
    {
        TVmCompress coder(&coded);
        for (char c : plain)
            coder.EncodeByte(uint8_t(c));
    }
    return coded;
}

QByteArray TVmCompress::Decode(const QByteArray& coded, qint64 count)
{
    qint64 at = 0;
    TVmCompress coder([&](char* buffer, qint64 max) {
        qint64 n = std::min(max, qint64(coded.size()) - at);
        std::memcpy(buffer, coded.constData() + at, size_t(n));
        at += n;
        return n;
    });
    QByteArray plain(count, Qt::Uninitialized);
    char* out = plain.data();
    for (qint64 i = 0; i < count; ++i)
        out[i] = char(coder.DecodeByte());
    return plain;
}
