#pragma once

#include <QtGlobal>

#include <string>
#include <string_view>
#include <vector>

class QIODevice;
class QString;

namespace vp::pdf {

// Numbers as the content streams hold them: no exponent, at most three decimals (a thousandth
// of a pixel), no trailing zeros, a blank after each.
void AppendNumber(std::string& out, double value);
void AppendInt(std::string& out, long long value);
// A text string as UTF-16 with its byte order mark, in hexadecimal.
void AppendTextString(std::string& out, const QString& text);

// The zlib stream of `data`, as /FlateDecode reads it.
std::string Deflate(std::string_view data);

// Writes a PDF file object by object as they are finished, so that nothing but the offsets
// stays in memory, and ends it with the cross-reference table. A failed write throws
// EFileError with the device's reason alone: the caller knows the file's name. Object numbers may be reserved
// before the object is written, so that pages can point to fonts written at the end.
class ObjectWriter {
public:
    explicit ObjectWriter(QIODevice& output);
    ObjectWriter(const ObjectWriter&) = delete;
    ObjectWriter& operator=(const ObjectWriter&) = delete;

    int Reserve();
    // A whole object holding `text`.
    void WriteObject(int number, std::string_view text);
    // A whole stream object; `dictionary` holds its entries other than /Length and /Filter.
    // `deflated`: the data has been through Deflate.
    void WriteStream(int number, std::string_view dictionary, std::string_view data, bool deflated);
    // Writes the cross-reference table and the trailer and hands everything to the device.
    void Finish(int catalog, int info);

private:
    void BeginObject(int number);
    void EndObject();
    void Flush();
    void WriteOut(std::string_view data);

    QIODevice& m_output;
    std::string m_buffer;
    qint64 m_flushed = 0;
    std::vector<qint64> m_offsets{0};  // by object number; -1 while only reserved
};

}  // namespace vp::pdf
