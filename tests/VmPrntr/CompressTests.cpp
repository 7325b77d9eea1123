/*
 * Checks TVmCompress, an adaptive coder that sends each byte as its path through a binary tree and
 * reshapes the tree after every byte. Fixed vectors pin the exact output. A slow reference coder
 * rebuilt here must match the real encoder bit for bit on random, descending and page data. Round
 * trips, size gains and decoding past the end of the code are tested separately. Decode is always
 * given the plain length by the caller.
 */
#include "library/VmPrntr/VmPrntr.h"

#include "platform/core/Errors.h"
#include "tests/VmPrntr/TestEmf.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Builds a byte array from values 0 to 255, each narrowed to one char.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

TEST(Compress, KnownVectors)
{
    // Byte 0 is leaf 256: a right child reached after seven left turns, so its code is 0000000
    // then 1. Packed from the least significant bit up, that puts the 1 in bit 7, giving 128. Byte
    // 255 is leaf 511, nine left turns deep, so nine zero bits fill one byte and spill into a
    // padded second.
    const struct {
        const char* name;
        QByteArray plain;
        QByteArray coded;
    } cases[] = {
        {"zero", Bytes({0}), Bytes({128})},
        {"255 has a nine-bit code", Bytes({255}), Bytes({0, 0})},
        {"abc", QByteArrayLiteral("abc"), Bytes({70, 61, 1})},
        {"empty", QByteArray(), QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TVmCompress::Encode(c.plain), c.coded);
        // The plain size tells Decode when to stop; for the empty case it is 0.
        EXPECT_EQ(TVmCompress::Decode(c.coded, c.plain.size()), c.plain);
    }
}

// The coder written out bit by bit, as plainly as possible, to hold the fast one to.
QByteArray ReferenceEncode(const QByteArray& plain)
{
    // Internal nodes are 0 to 255 and leaves are 256 to 512, with byte v at leaf v + 256. The
    // starting heap layout puts leaves 256 to 510 at depth 8 and leaves 511 and 512 at depth 9.
    int parent[513], left[256], right[256];
    for (int i = 1; i <= 512; ++i)
        parent[i] = (i - 1) / 2;
    for (int i = 0; i <= 255; ++i) {
        left[i] = 2 * i + 1;
        right[i] = 2 * i + 2;
    }
    QByteArray out;
    int bitIndex = 0, outputByte = 0;
    for (char c : plain) {
        int v = uint8_t(c);
        std::vector<int> bits;
        int a = v + 256, p;
        // Climbs from leaf to root, recording 1 for a right child. The bits come out leaf first,
        // so they are read back in reverse.
        do {
            p = parent[a];
            bits.push_back(right[p] == a ? 1 : 0);
            a = p;
        } while (p != 0);
        // Bits go out root first, each into the next free bit counting from the least significant.
        // A byte is appended once bit 7 is filled.
        for (auto it = bits.rbegin(); it != bits.rend(); ++it) {
            if (*it)
                outputByte |= 1 << bitIndex;
            if (bitIndex == 7) {
                out.append(char(outputByte));
                bitIndex = 0;
                outputByte = 0;
            } else {
                ++bitIndex;
            }
        }
        // Reshapes the tree after each byte, so every later code depends on all bytes before it.
        a = v + 256;
        for (;;) {
            int b = parent[a];
            // A node whose parent is the root has no grandparent to swap under.
            if (b == 0)
                break;
            // The node trades places with its uncle u: it takes u's slot under g, and u takes its
            // slot under b. The node rises one level, for example from depth 9 to 8, and the climb
            // resumes at g, two levels up.
            int g = parent[b];
            int u = left[g];
            if (u == b) {
                u = right[g];
                right[g] = a;
            } else {
                left[g] = a;
            }
            if (left[b] == a)
                left[b] = u;
            else
                right[b] = u;
            parent[a] = g;
            parent[u] = b;
            a = g;
            if (a == 0)
                break;
        }
    }
    // A final partial byte is sent with its unused high bits zero.
    if (bitIndex != 0)
        out.append(char(outputByte));
    return out;
}

TEST(Compress, MatchesTheBitByBitCoder)
{
    // A fixed seed makes the inputs the same on every run.
    std::mt19937 rng(4);
    QByteArray random(20000, Qt::Uninitialized);
    for (char& c : random)
        c = char(rng());
    // Counting down through all byte values drives codes past 30 bits deep.
    QByteArray descending;
    for (int r = 0; r < 20; ++r)
        for (int v = 255; v >= 0; --v)
            descending.append(char(v));
    for (const QByteArray& in : {random, descending, vmtest::PageEmf(2, 5000)}) {
        QByteArray coded = TVmCompress::Encode(in);
        EXPECT_EQ(coded, ReferenceEncode(in));
        EXPECT_EQ(TVmCompress::Decode(coded, in.size()), in);
    }
}

TEST(Compress, RoundTripsRandomAndPageData)
{
    std::mt19937 rng(12345);
    std::vector<QByteArray> inputs;
    for (int size : {1, 2, 7, 255, 4096, 100000}) {
        QByteArray b(size, Qt::Uninitialized);
        for (char& c : b)
            c = char(rng());
        inputs.push_back(b);
    }
    QByteArray all;
    // Every byte value three times in a row, 768 bytes in all.
    for (int v = 0; v < 256; ++v)
        all.append(QByteArray(3, char(v)));
    inputs.push_back(all);
    // 255 is the one value whose starting code is nine bits long.
    inputs.push_back(QByteArray(5000, char(255)));
    inputs.push_back(vmtest::PageEmf(7, 30000));
    for (const QByteArray& in : inputs) {
        QByteArray coded = TVmCompress::Encode(in);
        // ASSERT stops at the first mismatch, and the message gives the input size.
        ASSERT_EQ(TVmCompress::Decode(coded, in.size()), in) << "size " << in.size();
    }
}

TEST(Compress, RepeatedBytesGetShorterCodes)
{
    // The leaf moves towards the root: 1000 equal bytes take far less than 1000 bytes, and more
    // of them cost less per byte.
    qsizetype small = TVmCompress::Encode(QByteArray(100, 'x')).size();
    qsizetype large = TVmCompress::Encode(QByteArray(1000, 'x')).size();
    // 1000 equal bytes must fit in under 200 bytes, which is under 1.6 bits each. Page data must
    // shrink below 80% of its size, that is 16000 bytes.
    EXPECT_LT(large, 200);
    EXPECT_LT(double(large) / 1000, double(small) / 100);
    EXPECT_LT(TVmCompress::Encode(vmtest::PageEmf(3, 20000)).size(), 20000 * 8 / 10);
}

TEST(Compress, DecodingPastTheCodeRaises)
{
    QByteArray coded = TVmCompress::Encode(QByteArrayLiteral("hello, world"));
    // Asking for 1000 bytes from the code of 12 plain bytes runs past its end. An empty code with
    // one byte requested must throw as well.
    EXPECT_THROW(TVmCompress::Decode(coded, 1000), vp::EFileError);
    EXPECT_THROW(TVmCompress::Decode(QByteArray(), 1), vp::EFileError);
}

}  // namespace
