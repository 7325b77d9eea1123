#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>

// Adaptive prefix code for single bytes over a semi-splaying tree: a byte that comes often moves
// towards the root and gets a shorter code. Bits go least significant first; the last, partial
// byte is written by Finish (or the destructor). Every page is coded with a fresh tree.
class TVmCompress {
public:
    // Fills `buffer` with up to `max` further code bytes; returns how many, 0 at the end.
    using Source = std::function<qint64(char* buffer, qint64 max)>;

    // Encoder appending to `output`.
    explicit TVmCompress(QByteArray* output);
    // Decoder pulling code bytes from `source`.
    explicit TVmCompress(Source source);
    ~TVmCompress();
    TVmCompress(const TVmCompress&) = delete;
    TVmCompress& operator=(const TVmCompress&) = delete;

    void EncodeByte(uint8_t value);
    // Raises vp::EFileError when the code runs out before a whole byte is decoded.
    uint8_t DecodeByte();
    // Encoder: writes the partial last byte, if any. Called by the destructor too.
    void Finish();
    // Decoder: code bytes used so far (a partly used byte counts).
    qint64 BytesConsumed() const { return m_consumed; }

    static QByteArray Encode(const QByteArray& plain);
    // Raises vp::EFileError when `coded` holds fewer than `count` bytes' worth of code.
    static QByteArray Decode(const QByteArray& coded, qint64 count);

private:
    void ResetTree();
    void SplayLeaf(int value);
    void EmitBits(uint64_t bits, int count);
    void FlushOutput();

    static constexpr int kLeft = 0;
    static constexpr int kRight = 1;
    // Children of the internal nodes 0..255 (left, right); a 1 bit goes right.
    uint16_t m_child[256][2];
    // Parent of every node but the root; internal nodes are 0..255, so a byte holds it.
    uint8_t m_parent[513];
    bool m_encode = true;

    // Encoder: bits not yet written (lowest first) and their count, below 8 between calls.
    uint64_t m_bitBuffer = 0;
    int m_bitCount = 0;
    QByteArray* m_output = nullptr;
    char m_pending[4096];
    int m_pendingSize = 0;

    // Decoder: the current code byte and the position 0..7 of the bit read last.
    uint8_t m_inputByte = 0;
    int m_bitIndex = 7;
    Source m_source;
    char m_input[4096];
    qint64 m_inputSize = 0;
    qint64 m_inputAt = 0;
    qint64 m_consumed = 0;
};
