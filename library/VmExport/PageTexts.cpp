#include "library/VmExport/VmExport_p.h"

#include "library/VmStore/VmStream.h"
#include "platform/core/Rounding.h"
#include "library/VmPrntr/VmPrntr.h"

#include <QDateTime>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <queue>
#include <utility>

namespace {

// Runs merged at once; more runs are merged in passes, so the readers' buffers stay bounded.
constexpr size_t kMergeFanIn = 16;
constexpr qint64 kReadBlock = 64 * 1024;
constexpr qint64 kWriteBlock = 1024 * 1024;

// Record: length of what follows (quint32), arrival (quint64), X and Y (the long double's
// bytes), font index (qint32), alignment (qint32), the value's kind (quint8) and payload
// (double), then the text in UTF-8.
constexpr qint64 kFixedPart = 8 + 2 * qint64(sizeof(long double)) + 4 + 4 + 1 + 8;

enum ValueKind : quint8 { NoValue, NumberValue, DateValue, TimeValue, DateTimeValue };
constexpr double kMsecsPerDay = 86400000.0;

// A value as one kind and one double: days and milliseconds are whole numbers far below 2^53,
// so dates and times come back exactly.
std::pair<quint8, double> PackValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return {NoValue, 0};
    case QMetaType::QDate:
        return {DateValue, double(value.toDate().toJulianDay())};
    case QMetaType::QTime:
        return {TimeValue, double(value.toTime().msecsSinceStartOfDay())};
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return {DateTimeValue,
                double(dt.date().toJulianDay()) * kMsecsPerDay + dt.time().msecsSinceStartOfDay()};
    }
    default:
        return {NumberValue, value.toDouble()};
    }
}

QVariant UnpackValue(quint8 kind, double payload)
{
    switch (kind) {
    case NumberValue:
        return payload;
    case DateValue:
        return QDate::fromJulianDay(qint64(payload));
    case TimeValue:
        return QTime::fromMSecsSinceStartOfDay(int(payload));
    case DateTimeValue: {
        const qint64 msecs = qint64(payload);
        const qint64 day = msecs / qint64(kMsecsPerDay);
        // The wall time as it was: in UTC no clock change can move it.
        return QDateTime(QDate::fromJulianDay(day),
                         QTime::fromMSecsSinceStartOfDay(int(msecs - day * qint64(kMsecsPerDay))),
                         Qt::UTC);
    }
    default:
        return QVariant();
    }
}

void PutBytes(QByteArray& out, const void* data, qint64 size)
{
    out.append(static_cast<const char*>(data), size);
}

template <class T>
void PutInt(QByteArray& out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

long double LineKey(long double y)
{
    // The same rounding as the position numbering; adding 0 turns -0 into 0.
    return vp::RoundHalfEvenFloat(y) + 0.0L;
}

}  // namespace

// ----- readers of the ordered texts -----------------------------------------------------------

class VmPageTexts::Reader {
public:
    virtual ~Reader() = default;
    virtual bool Next(Held& out) = 0;
};

class VmPageTexts::RunReader : public VmPageTexts::Reader {
public:
    RunReader(TVmStream& stream, Run run, const std::vector<vp::FontSpec>& fonts)
        : m_stream(stream), m_at(run.Offset), m_end(run.Offset + run.Bytes), m_fonts(fonts)
    {
    }

    bool Next(Held& out) override
    {
        if (!Have(4))
            return false;
        const qint64 length = qFromLittleEndian<quint32>(m_buffer.constData() + m_used);
        if (!Have(4 + length))
            return false;
        const char* p = m_buffer.constData() + m_used + 4;
        out.Order = qFromLittleEndian<quint64>(p);
        p += 8;
        std::memcpy(&out.Entry.X, p, sizeof(long double));
        p += sizeof(long double);
        std::memcpy(&out.Entry.Y, p, sizeof(long double));
        p += sizeof(long double);
        const qint32 font = qFromLittleEndian<qint32>(p);
        p += 4;
        out.Entry.Alignment = TAlignment(qFromLittleEndian<qint32>(p));
        p += 4;
        const quint8 kind = quint8(*p);
        p += 1;
        double payload;
        std::memcpy(&payload, p, sizeof(double));
        p += sizeof(double);
        out.Entry.Value = UnpackValue(kind, payload);
        out.Entry.Font = m_fonts[size_t(font)];
        out.Entry.Text = QString::fromUtf8(p, length - kFixedPart);
        out.Key = LineKey(out.Entry.Y);
        m_used += 4 + length;
        return true;
    }

private:
    // Makes `count` bytes from the read position available in the buffer.
    bool Have(qint64 count)
    {
        if (m_buffer.size() - m_used >= count)
            return true;
        m_buffer.remove(0, m_used);
        m_used = 0;
        const qint64 want = std::min(std::max(count - m_buffer.size(), kReadBlock), m_end - m_at);
        if (want > 0) {
            const qint64 old = m_buffer.size();
            m_buffer.resize(old + want);
            m_stream.Seek(m_at);
            const qint64 got = m_stream.Read(m_buffer.data() + old, want);
            m_buffer.resize(old + std::max<qint64>(got, 0));
            m_at += std::max<qint64>(got, 0);
        }
        return m_buffer.size() >= count;
    }

    TVmStream& m_stream;
    qint64 m_at;
    qint64 m_end;
    const std::vector<vp::FontSpec>& m_fonts;
    QByteArray m_buffer;
    qint64 m_used = 0;
};

class VmPageTexts::MergeReader : public VmPageTexts::Reader {
public:
    explicit MergeReader(std::vector<std::unique_ptr<RunReader>> runs) : m_runs(std::move(runs))
    {
        m_heads.resize(m_runs.size());
        for (size_t i = 0; i < m_runs.size(); ++i)
            if (m_runs[i]->Next(m_heads[i]))
                m_queue.push(i);
    }

    bool Next(Held& out) override
    {
        if (m_queue.empty())
            return false;
        const size_t i = m_queue.top();
        m_queue.pop();
        out = std::move(m_heads[i]);
        if (m_runs[i]->Next(m_heads[i]))
            m_queue.push(i);
        return true;
    }

private:
    struct Later {
        const std::vector<Held>* heads;
        bool operator()(size_t a, size_t b) const
        {
            const Held& x = (*heads)[a];
            const Held& y = (*heads)[b];
            return x.Key != y.Key ? x.Key > y.Key : x.Order > y.Order;
        }
    };

    std::vector<std::unique_ptr<RunReader>> m_runs;
    std::vector<Held> m_heads;
    std::priority_queue<size_t, std::vector<size_t>, Later> m_queue{Later{&m_heads}};
};

// The sorted texts of a page that never left memory.
class VmPageTexts::HeldReader : public VmPageTexts::Reader {
public:
    explicit HeldReader(const std::vector<Held>& held) : m_held(held) {}
    bool Next(Held& out) override
    {
        if (m_next >= m_held.size())
            return false;
        out = m_held[m_next++];
        return true;
    }

private:
    const std::vector<Held>& m_held;
    size_t m_next = 0;
};

// ----- collecting -----------------------------------------------------------------------------

VmPageTexts::VmPageTexts(qint64 memoryBudget) : m_budget(memoryBudget) {}

VmPageTexts::~VmPageTexts() = default;

void VmPageTexts::Clear()
{
    m_reader.reset();
    // The capacity stays for the next page; the budget bounds it.
    m_held.clear();
    m_heldBytes = 0;
    m_arrivals = 0;
    m_spill.reset();
    m_runs.clear();
    m_lastRunOpen = false;
    m_fonts.clear();
    m_fontsByName.clear();
    m_finished = false;
    m_lineTotal = 0;
    m_currentLine = 0;
    m_hasNext = false;
    m_line.clear();
}

void VmPageTexts::Add(const TTextEntry& entry)
{
    if (m_finished || !std::isfinite(entry.Y))
        return;
    const long double key = LineKey(entry.Y);
    // Below 0 a position is never numbered (0 itself may be, when its first text lies above 0).
    if (key < 0)
        return;
    m_held.push_back(Held{key, m_arrivals++, entry});
    m_heldBytes += qint64(sizeof(Held)) + entry.Text.size() * qint64(sizeof(QChar));
    if (m_heldBytes > m_budget)
        SpillHeld(false);
}

int VmPageTexts::FontIndex(const vp::FontSpec& font)
{
    std::vector<int>& candidates = m_fontsByName[font.name];
    for (const int i : candidates)
        if (m_fonts[size_t(i)] == font)
            return i;
    m_fonts.push_back(font);
    candidates.push_back(int(m_fonts.size()) - 1);
    return candidates.back();
}

void VmPageTexts::AppendRecord(QByteArray& out, const Held& held)
{
    const QByteArray text = held.Entry.Text.toUtf8();
    PutInt<quint32>(out, quint32(kFixedPart + text.size()));
    PutInt<quint64>(out, held.Order);
    PutBytes(out, &held.Entry.X, sizeof(long double));
    PutBytes(out, &held.Entry.Y, sizeof(long double));
    PutInt<qint32>(out, FontIndex(held.Entry.Font));
    PutInt<qint32>(out, qint32(held.Entry.Alignment));
    const auto [kind, payload] = PackValue(held.Entry.Value);
    out.append(char(kind));
    PutBytes(out, &payload, sizeof(double));
    out.append(text);
}

namespace {

bool Before(const VmPageTexts::Held& a, const VmPageTexts::Held& b)
{
    return a.Key != b.Key ? a.Key < b.Key : a.Order < b.Order;
}

}  // namespace

// Writes the lower half of the held texts (all of them at the end of the page) to the
// temporary file, in order. The upper half stays: on a page laid out from the top down, the
// texts still to come mostly belong below it, so the written texts continue the same sorted
// run; a text that arrives above what was written starts a new run, and runs are merged at the
// end.
void VmPageTexts::SpillHeld(bool all)
{
    if (m_held.empty())
        return;
    std::sort(m_held.begin(), m_held.end(), Before);
    auto cut = m_held.end();
    if (!all) {
        const long double middle = m_held[m_held.size() / 2].Key;
        const auto key = [](const Held& h, long double k) { return h.Key < k; };
        cut = std::lower_bound(m_held.begin(), m_held.end(), middle, key);
        if (cut == m_held.begin())
            cut = std::upper_bound(m_held.begin(), m_held.end(), middle,
                                   [](long double k, const Held& h) { return k < h.Key; });
    }
    if (!m_spill)
        m_spill = std::make_unique<TVmStream>(0);
    if (!m_lastRunOpen || m_held.front().Key < m_lastRunKey) {
        m_runs.push_back(Run{m_spill->Size(), 0});
        m_lastRunOpen = true;
    }
    QByteArray out;
    auto write = [&] {
        m_spill->Seek(0, TVmSeekOrigin::End);
        m_spill->Write(out.constData(), out.size());
        m_runs.back().Bytes += out.size();
        out.clear();
    };
    for (auto it = m_held.begin(); it != cut; ++it) {
        AppendRecord(out, *it);
        if (out.size() >= kWriteBlock)
            write();
    }
    write();
    m_lastRunKey = (cut - 1)->Key;
    m_held.erase(m_held.begin(), cut);
    m_heldBytes = 0;
    for (const Held& h : m_held)
        m_heldBytes += qint64(sizeof(Held)) + h.Entry.Text.size() * qint64(sizeof(QChar));
}

// Merges runs [first, first + count) into one new run at the end of the file, which takes
// their place in the list.
void VmPageTexts::MergeRuns(size_t first, size_t count)
{
    std::vector<std::unique_ptr<RunReader>> readers;
    for (size_t i = first; i < first + count; ++i)
        readers.push_back(std::make_unique<RunReader>(*m_spill, m_runs[i], m_fonts));
    MergeReader merged(std::move(readers));
    Run run{m_spill->Size(), 0};
    QByteArray out;
    auto write = [&] {
        m_spill->Seek(0, TVmSeekOrigin::End);
        m_spill->Write(out.constData(), out.size());
        run.Bytes += out.size();
        out.clear();
    };
    Held held;
    while (merged.Next(held)) {
        AppendRecord(out, held);
        if (out.size() >= kWriteBlock)
            write();
    }
    write();
    m_runs.erase(m_runs.begin() + qsizetype(first), m_runs.begin() + qsizetype(first + count));
    m_runs.insert(m_runs.begin() + qsizetype(first), run);
}

std::unique_ptr<VmPageTexts::Reader> VmPageTexts::OpenReader()
{
    if (m_runs.empty())
        return std::make_unique<HeldReader>(m_held);
    std::vector<std::unique_ptr<RunReader>> readers;
    for (const Run& run : m_runs)
        readers.push_back(std::make_unique<RunReader>(*m_spill, run, m_fonts));
    if (readers.size() == 1)
        return std::move(readers.front());
    return std::make_unique<MergeReader>(std::move(readers));
}

int VmPageTexts::Finish()
{
    if (m_finished)
        return m_lineTotal;
    m_finished = true;
    if (m_runs.empty()) {
        std::sort(m_held.begin(), m_held.end(), Before);
    } else {
        SpillHeld(true);
        m_held.clear();
        m_held.shrink_to_fit();
        m_lastRunOpen = false;
        while (m_runs.size() > kMergeFanIn)
            for (size_t first = 0; first < m_runs.size(); ++first)
                MergeRuns(first, std::min(kMergeFanIn, m_runs.size() - first));
    }
    // The line count comes first, so the texts are read twice.
    m_reader = OpenReader();
    m_hasNext = false;
    m_currentLine = 0;
    while (NextLine())
        ;
    m_lineTotal = m_currentLine;
    m_reader = OpenReader();
    m_hasNext = false;
    m_currentLine = 0;
    m_line.clear();
    return m_lineTotal;
}

// Reads the next numbered line into m_line.
bool VmPageTexts::NextLine()
{
    for (;;) {
        if (!m_hasNext && !m_reader->Next(m_next))
            return false;
        m_hasNext = false;
        const long double key = m_next.Key;
        // A line is numbered by its first text's position: all above 0, and 0 when the first
        // text that rounds to it lies above 0.
        const bool numbered = key > 0 || m_next.Entry.Y > 0;
        m_line.clear();
        if (numbered)
            m_line.push_back(std::move(m_next.Entry));
        while (m_reader->Next(m_next)) {
            if (m_next.Key != key) {
                m_hasNext = true;
                break;
            }
            if (numbered)
                m_line.push_back(std::move(m_next.Entry));
        }
        if (numbered) {
            ++m_currentLine;
            return true;
        }
    }
}

const std::vector<TTextEntry>& VmPageTexts::Line(int line)
{
    if (!m_finished || line < 1 || line > m_lineTotal) {
        m_none.clear();
        return m_none;
    }
    if (line < m_currentLine) {
        m_reader = OpenReader();
        m_hasNext = false;
        m_currentLine = 0;
    }
    while (m_currentLine < line) {
        if (!NextLine()) {
            m_none.clear();
            return m_none;
        }
    }
    return m_line;
}
