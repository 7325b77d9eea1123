/*
 * Compresses bytes with an adaptive binary code tree that the encoder and decoder build alike.
 * Internal nodes are 0..255, with node 0 as the root, and byte v sits at leaf v+256. A byte's code
 * is its path from the root, with 1 for a right branch. After every byte both sides call SplayLeaf
 * on it, so the trees stay identical and frequent bytes climb to shorter codes. Bits are packed
 * lowest first, and an encoder must be finished, as its destructor does, to write the last partial
 * byte.
 */
#include "VmPrntr.h"

#include "Errors.h"

TVmCompress::TVmCompress(QByteArray* output) : m_bitIndex(0), m_encode(true), m_output(output)
{
    ResetTree();
}

TVmCompress::TVmCompress(std::function<int()> input)
    : m_bitIndex(7), m_encode(false), m_input(std::move(input))
{
    ResetTree();
}

TVmCompress::~TVmCompress()
{
    Finish();
}

void TVmCompress::Finish()
{
    if (m_encode && m_bitIndex != 0) {
        m_output->append(char(m_outputByte & 0xff));
        m_bitIndex = 0;
        m_outputByte = 0;
    }
}

// Byte values 0..254 start with 8-bit codes and 255 with a 9-bit one: leaf 511 shares node 255
// with leaf 512, which never carries a symbol.
void TVmCompress::ResetTree()
{
    // Heap layout: node i hangs under (i-1)/2, so leaf 256 (byte 0) is the right child of node
    // 127.
    for (int i = 1; i <= 512; ++i)
        m_parent[i] = uint8_t((i - 1) / 2);
    for (int i = 0; i <= 255; ++i) {
        m_left[i] = uint16_t(2 * i + 1);
        m_right[i] = uint16_t(2 * i + 2);
    }
}

void TVmCompress::EncodeByte(uint8_t value)
{
    // Collect the path leaf to root, then send it root first.
    bool bits[256];
    int count = 0;
    int a = value + 256;
    int p;
    do {
        p = m_parent[a];
        // The bit is 1 when the node is its parent's right child; the walk stops once it has
        // reached the root 0.
        bits[count++] = m_right[p] == a;
        a = p;
    } while (p != 0);
    while (count > 0) {
        if (bits[--count])
            m_outputByte |= uint16_t(1u << m_bitIndex);
        if (m_bitIndex == 7) {
            m_output->append(char(m_outputByte & 0xff));
            m_bitIndex = 0;
            m_outputByte = 0;
        } else {
            ++m_bitIndex;
        }
    }
    SplayLeaf(value);
}

uint8_t TVmCompress::DecodeByte()
{
    int a = 0;
    while (a < 256) {
        // Index 7 means the current byte is used up. The decoder starts there, so its first bit
        // fetches input.
        if (m_bitIndex == 7) {
            int next = m_input();
            if (next < 0)
                throw vp::EFileError(QStringLiteral("Compressed page data ends too early"));
            m_inputByte = uint16_t(next);
            m_bitIndex = 0;
        } else {
            ++m_bitIndex;
        }
        a = (m_inputByte >> m_bitIndex) & 1 ? m_right[a] : m_left[a];
    }
    SplayLeaf(a - 256);
    return uint8_t((a - 256) & 0xff);
}

// Semi-splaying: every node on the path from the leaf moves up, halving its depth.
void TVmCompress::SplayLeaf(int value)
{
    int a = value + 256;
    for (;;) {
        int b = m_parent[a];
        if (b == 0)
            break;
        int g = m_parent[b];
        // a trades places with u, the sibling of its parent b under g, and the climb then goes on
        // from g.
        int u = m_left[g];
        if (u == b) {
            u = m_right[g];
            m_right[g] = uint16_t(a);
        } else {
            m_left[g] = uint16_t(a);
        }
        if (m_left[b] == a)
            m_left[b] = uint16_t(u);
        else
            m_right[b] = uint16_t(u);
        m_parent[a] = uint8_t(g);
        m_parent[u] = uint8_t(b);
        a = g;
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
    qsizetype at = 0;
    // Running out of bytes gives -1, which DecodeByte turns into an error. count decides where to
    // stop, because the padding bits of the last byte are not symbols.
    TVmCompress coder([&]() -> int { return at < coded.size() ? uint8_t(coded[at++]) : -1; });
    QByteArray plain(count, Qt::Uninitialized);
    for (qint64 i = 0; i < count; ++i)
        plain[i] = char(coder.DecodeByte());
    return plain;
}
