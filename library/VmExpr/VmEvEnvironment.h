#pragma once

#include "platform/core/Persistent.h"
#include "library/VmExpr/VmEvElement.h"
#include "library/VmExpr/VmEvEmbeddedFunction.h"
#include "library/VmExpr/VmEvResult.h"
#include "library/VmExpr/VmEvaluator.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// A list of named expressions, names upper-cased and unique without regard to case, in the
// order of definition. Stored with its owner as the properties Strings (the names) and DATA
// (the expression texts, in the same order).
class TVmEvEnvironment : public vp::Persistent {
    Q_OBJECT
    Q_PROPERTY(QStringList Strings READ Strings WRITE SetStrings)
    Q_PROPERTY(QStringList DATA READ Data WRITE SetData)

public:
    explicit TVmEvEnvironment(QObject* parent = nullptr);
    ~TVmEvEnvironment() override;

    // Adds a named expression unless the name exists already (then nothing changes). Compiled
    // at once when the environment is open.
    void Define(const QString& name, const QString& expressionText);
    void Remove(const QString& name);
    void Clear();
    int Count() const;
    QString NameAt(int index) const;
    TVmEvEmbeddedFunction* EntryAt(int index) const;
    int IndexOf(const QString& name) const;

    // Counted: the first Open compiles every entry, the Close that brings the count back to 0
    // discards them. Close never takes the count below 0.
    void Open();
    void Close();
    bool IsOpen() const { return m_openCount.load() > 0; }
    int OpenCount() const { return m_openCount.load(); }

    // The datasets the named expressions resolve fields against; created empty (and owned)
    // when asked for before one was given.
    TVmDataSetList* DatasetList();
    void SetDatasetList(TVmDataSetList* list);

    // A new wrapper for the named expression, or an "Unknown function : %s" error element.
    std::unique_ptr<TVmEvElement> MakeReference(const QString& name);
    void ValueOf(const QString& name, TVmEvResult& result);
    // The constant element a named expression consists of (for the Store operations), or
    // nullptr when the name is unknown or not compiled.
    TVmEvElement* ConstantOf(const QString& name);
    static void StoreConstant(TVmEvElement* element, const TVmEvResult& value);
    static void StoreInteger(TVmEvElement* element, qint32 value);
    static void StoreString(TVmEvElement* element, const QString& text);

    QStringList Strings() const;
    void SetStrings(const QStringList& names);
    QStringList Data() const;
    void SetData(const QStringList& texts);

    bool IsShared() const { return m_shared; }
    // Closes the shared environment unless it is already gone (at process exit).
    static void CloseShared();

private:
    friend TVmEvEnvironment& SharedEnvironment();
    struct Line {
        QString name;
        std::unique_ptr<TVmEvEmbeddedFunction> entry;
    };
    void CompileEntry(TVmEvEmbeddedFunction& entry);
    int Find(const QString& upperName) const;

    std::vector<Line> m_lines;
    std::atomic<int> m_openCount{0};
    TVmDataSetList* m_datasetList = nullptr;
    std::unique_ptr<TVmDataSetList> m_ownedList;
    // Compiling, discarding and changing the list may happen on several threads for the
    // shared environment; compiling an entry re-enters through Open of the shared one.
    mutable std::recursive_mutex m_mutex;
    bool m_shared = false;
};

// The process-wide environment holding APPSTARTTIME, APPSTARTDATE and APPNAME, created on first
// use (after the function registry).
TVmEvEnvironment& SharedEnvironment();
