// Named expression environments and the shared environment.

#include "library/VmExpr/VmExpr_p.h"

#include "platform/core/Locale.h"

#include <QCoreApplication>
#include <QDate>
#include <QTime>

namespace {

// Set while this thread discards the entries of an environment: the Discard of each entry asks
// the shared environment to close, and those requests must not close it in the middle of
// that work. Per thread, because reports close their environments on their own threads.
thread_local bool t_environmentClosing = false;

// The shared environment while it exists; cleared when it is destroyed at process exit, after
// which evaluators that are still around no longer close it.
std::atomic<TVmEvEnvironment*> g_shared{nullptr};

// The named expressions this thread is evaluating, innermost last. Per thread, so that reports
// on two threads can evaluate the same shared entry at the same time.
thread_local std::vector<const TVmEvEmbeddedFunction*> t_busy;

// Scope guard around one evaluation: it pushes the entry onto this thread's busy stack and pops it
// in the destructor, which also runs when Compute leaves by an exception, so the stack stays
// balanced.
class BusyMark {
public:
    explicit BusyMark(const TVmEvEmbeddedFunction* entry) { t_busy.push_back(entry); }
    ~BusyMark() { t_busy.pop_back(); }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Named expression

TVmEvEmbeddedFunction::TVmEvEmbeddedFunction(const QString& expressionText)
    : ExpressionText(expressionText), Inner(std::make_unique<TVmEvaluator>())
{
}

TVmEvEmbeddedFunction::~TVmEvEmbeddedFunction() = default;

// The reader is ignored; the entry evaluates its own compiled expression into result. If the entry
// is already on this thread's busy stack, the result is the RecursiveCalls error instead of
// endless recursion. Example: A refers to B and B refers to A; evaluating A pushes A, B pushes B,
// and the inner reference to A finds A on the stack.
void TVmEvEmbeddedFunction::Produce(TVmFiFoReader&, TVmEvResult& result)
{
    if (std::find(t_busy.begin(), t_busy.end(), this) != t_busy.end()) {
        result.SetError(ExprTexts().RecursiveCalls);
        return;
    }
    BusyMark mark(this);
    Inner->Compute(result);
}

void TVmEvEmbeddedFunction::ClearTotals() { Inner->ClearTotals(); }

// Gives the first element of the compiled queue, or null when nothing is compiled or the queue is
// empty; ConstantOf reaches a stored constant this way.
TVmEvElement* TVmEvEmbeddedFunction::FirstElement() const
{
    const TVmFiFo* queue = Inner->Queue();
    return queue && queue->Count() > 0 ? queue->At(0) : nullptr;
}

// The wrapper refers to the entry owned by the environment's line rather than to a copy, so every
// evaluation goes through the entry's Produce and its recursion check.
void TVmEvElementWrapper::Produce(TVmFiFoReader& queue, TVmEvResult& result) { Entry->Produce(queue, result); }

// ---------------------------------------------------------------------------------------------
// Environment

TVmEvEnvironment::TVmEvEnvironment(QObject* parent) : vp::Persistent(parent) {}

// The compare-exchange clears g_shared only when it points at this object, so destroying any other
// environment leaves the shared pointer alone; after the shared one goes, CloseShared does
// nothing.
TVmEvEnvironment::~TVmEvEnvironment()
{
    TVmEvEnvironment* self = this;
    g_shared.compare_exchange_strong(self, nullptr);
    m_ownedList.reset();
    m_datasetList = nullptr;
    Clear();
}

// Linear case-insensitive search that expects the caller to hold m_mutex; returns the index or -1.
// Define stores names upper-cased, but SetStrings stores them as given, so the case-insensitive
// compare is what makes both kinds match.
int TVmEvEnvironment::Find(const QString& upperName) const
{
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].name.compare(upperName, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

int TVmEvEnvironment::IndexOf(const QString& name) const
{
    std::lock_guard lock(m_mutex);
    return Find(name);
}

int TVmEvEnvironment::Count() const
{
    std::lock_guard lock(m_mutex);
    return int(m_lines.size());
}

QString TVmEvEnvironment::NameAt(int index) const
{
    std::lock_guard lock(m_mutex);
    return index >= 0 && index < int(m_lines.size()) ? m_lines[size_t(index)].name : QString();
}

// Null for an index out of range and also for a line whose expression has not arrived yet, as
// after SetStrings and before SetData.
TVmEvEmbeddedFunction* TVmEvEnvironment::EntryAt(int index) const
{
    std::lock_guard lock(m_mutex);
    return index >= 0 && index < int(m_lines.size()) ? m_lines[size_t(index)].entry.get() : nullptr;
}

// Points the entry's evaluator at this environment's dataset list and at this environment for
// nested names before compiling; it is called only while the environment is open.
void TVmEvEnvironment::CompileEntry(TVmEvEmbeddedFunction& entry)
{
    entry.Inner->DatasetList = DatasetList();
    entry.Inner->LocalEnvironment = this;
    entry.Inner->Compile(entry.ExpressionText);
}

// The first definition wins: a name that already exists in any letter case is ignored, not
// replaced. Compilation happens now if the environment is open, otherwise on the next Open.
void TVmEvEnvironment::Define(const QString& name, const QString& expressionText)
{
    std::lock_guard lock(m_mutex);
    QString upper = vp::UpperCase(name);
    if (Find(upper) >= 0)
        return;
    m_lines.push_back(Line{upper, std::make_unique<TVmEvEmbeddedFunction>(expressionText)});
    if (IsOpen())
        CompileEntry(*m_lines.back().entry);
}

void TVmEvEnvironment::Remove(const QString& name)
{
    std::lock_guard lock(m_mutex);
    int index = Find(vp::UpperCase(name));
    if (index >= 0)
        m_lines.erase(m_lines.begin() + index);
}

void TVmEvEnvironment::Clear()
{
    std::lock_guard lock(m_mutex);
    while (!m_lines.empty())
        m_lines.pop_back();
}

// Opens are counted: fetch_add returns the previous value, so only the call that takes the count
// from 0 to 1 compiles the entries; nested calls only raise the count. Lines without an expression
// are skipped.
void TVmEvEnvironment::Open()
{
    std::lock_guard lock(m_mutex);
    if (m_openCount.fetch_add(1) != 0)
        return;
    for (Line& line : m_lines) {
        if (line.entry)
            CompileEntry(*line.entry);
    }
}

void TVmEvEnvironment::Close()
{
    // The shared environment returns here, before locking, when this thread is already discarding
    // some environment's entries; that is the case the thread-local flag marks.
    if (m_shared && t_environmentClosing)
        return;
    std::lock_guard lock(m_mutex);
    // The old flag value is kept and restored at the end, so a close nested inside another close
    // does not clear the outer one's flag.
    bool wasClosing = t_environmentClosing;
    t_environmentClosing = true;
    int count = m_openCount.load();
    // The loop never takes the count below zero, and on failure compare_exchange_weak reloads
    // count, so a concurrent change is retried. Afterwards count holds the value before the
    // decrement.
    while (count > 0 && !m_openCount.compare_exchange_weak(count, count - 1)) {
    }
    // Only the close that takes the count from 1 to 0 discards the compiled code; for example, 2
    // to 1 leaves everything compiled.
    if (count == 1) {
        for (Line& line : m_lines) {
            if (line.entry)
                line.entry->Inner->Discard();
        }
    }
    t_environmentClosing = wasClosing;
}

// Closes the shared environment only while it exists.
void TVmEvEnvironment::CloseShared()
{
    if (TVmEvEnvironment* shared = g_shared.load())
        shared->Close();
}

// When no list has been set, one is created and owned here, and later calls return the same one.
TVmDataSetList* TVmEvEnvironment::DatasetList()
{
    std::lock_guard lock(m_mutex);
    if (!m_datasetList) {
        m_ownedList = std::make_unique<TVmDataSetList>();
        m_datasetList = m_ownedList.get();
    }
    return m_datasetList;
}

void TVmEvEnvironment::SetDatasetList(TVmDataSetList* list)
{
    std::lock_guard lock(m_mutex);
    // The owned list is freed only when it is current and a different pointer replaces it. Passing
    // null frees it, and the next DatasetList call then creates a fresh one.
    if (m_datasetList != list && m_ownedList && m_datasetList == m_ownedList.get())
        m_ownedList.reset();
    m_datasetList = list;
}

// Returns a wrapper for a name that has an expression, otherwise an error element that quotes the
// name as the caller wrote it; the caller owns the element.
std::unique_ptr<TVmEvElement> TVmEvEnvironment::MakeReference(const QString& name)
{
    std::lock_guard lock(m_mutex);
    int index = Find(vp::UpperCase(name));
    if (index < 0 || !m_lines[size_t(index)].entry)
        return std::make_unique<TVmEvElementError>(FormatMessage(ExprTexts().UnknownFunction, name));
    return std::make_unique<TVmEvElementWrapper>(m_lines[size_t(index)].entry.get());
}

// The lookup holds the lock, but the evaluation runs after it is released, so the expression can
// itself look up names in this environment. The reader is built on null because a named expression
// ignores it.
void TVmEvEnvironment::ValueOf(const QString& name, TVmEvResult& result)
{
    TVmEvEmbeddedFunction* entry = nullptr;
    {
        std::lock_guard lock(m_mutex);
        int index = Find(vp::UpperCase(name));
        if (index >= 0)
            entry = m_lines[size_t(index)].entry.get();
    }
    if (!entry) {
        SetErrorMessage(result, ExprTexts().UnknownFunction, name);
        return;
    }
    TVmFiFoReader none(nullptr);
    entry->Produce(none, result);
}

// The reference exists only to reach the entry and is destroyed on return; the returned pointer
// belongs to the entry's evaluator. An unknown name yields the error element, so the cast fails
// and the result is null.
TVmEvElement* TVmEvEnvironment::ConstantOf(const QString& name)
{
    std::unique_ptr<TVmEvElement> reference = MakeReference(name);
    auto* wrapper = dynamic_cast<TVmEvElementWrapper*>(reference.get());
    return wrapper ? wrapper->Entry->FirstElement() : nullptr;
}

void TVmEvEnvironment::StoreConstant(TVmEvElement* element, const TVmEvResult& value)
{
    // A constant takes the whole result; a string element takes the text only when the value is a
    // string. Any other element or kind leaves the element unchanged.
    if (auto* constant = dynamic_cast<TVmEvElementConstant*>(element))
        constant->Stored = value;
    else if (auto* string = dynamic_cast<TVmEvElementString*>(element); string && value.ValueKind == evkString)
        string->Text = value.TextValue;
}

void TVmEvEnvironment::StoreInteger(TVmEvElement* element, qint32 value)
{
    if (auto* constant = dynamic_cast<TVmEvElementConstant*>(element))
        constant->Stored = TVmEvResult::Integer(value);
}

void TVmEvEnvironment::StoreString(TVmEvElement* element, const QString& text)
{
    if (auto* string = dynamic_cast<TVmEvElementString*>(element))
        string->Text.Assign(text);
}

QStringList TVmEvEnvironment::Strings() const
{
    std::lock_guard lock(m_mutex);
    QStringList names;
    for (const Line& line : m_lines)
        names << line.name;
    return names;
}

// Reading a stored design: the names come first, each line still without its expression.
void TVmEvEnvironment::SetStrings(const QStringList& names)
{
    std::lock_guard lock(m_mutex);
    Clear();
    for (const QString& name : names)
        m_lines.push_back(Line{name, nullptr});
}

// Parallel to Strings by position, with an empty text for a line that has no expression yet.
QStringList TVmEvEnvironment::Data() const
{
    std::lock_guard lock(m_mutex);
    QStringList texts;
    for (const Line& line : m_lines)
        texts << (line.entry ? line.entry->ExpressionText : QString());
    return texts;
}

// Then the expressions, attached to the lines by position; texts without a line are dropped.
void TVmEvEnvironment::SetData(const QStringList& texts)
{
    std::lock_guard lock(m_mutex);
    // Stops at the shorter of the two lists; lines past the end of texts keep whatever entry they
    // had. Replacing an entry destroys its old compiled code.
    for (qsizetype i = 0; i < texts.size() && i < qsizetype(m_lines.size()); ++i) {
        m_lines[size_t(i)].entry = std::make_unique<TVmEvEmbeddedFunction>(texts[i]);
        if (IsOpen())
            CompileEntry(*m_lines[size_t(i)].entry);
    }
}

// ---------------------------------------------------------------------------------------------
// Shared environment

TVmEvEnvironment& SharedEnvironment()
{
    // Function-local statics are initialised once even when several threads call at the same time.
    // The three constants are wrapped in single quotes so that they compile as string literals; an
    // application named X gets 'X'. The time and date are those of the first call. g_shared is
    // published only after the definitions are in place.
    static TVmEvEnvironment* shared = [] {
        // Filled first, so that the registry outlives the shared environment at exit.
        FunctionRegistry();
        static TVmEvEnvironment environment;
        environment.m_shared = true;
        auto quoted = [](const QString& text) { return QLatin1Char('\'') + text + QLatin1Char('\''); };
        environment.Define(QStringLiteral("AppStartTime"), quoted(vp::TimeToStr(QTime::currentTime())));
        environment.Define(QStringLiteral("AppStartDate"), quoted(vp::DateToStr(QDate::currentDate())));
        environment.Define(QStringLiteral("AppName"), quoted(QCoreApplication::applicationName()));
        g_shared.store(&environment);
        return &environment;
    }();
    return *shared;
}
