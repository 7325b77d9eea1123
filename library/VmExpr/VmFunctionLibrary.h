#pragma once

#include "library/VmExpr/VmEvElement.h"
#include "library/VmExpr/VmEvElementFunction.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

using TVmElementClass = std::function<std::unique_ptr<TVmEvElementFunction>()>;

class TVmLibraryEntry {
public:
    QString FunctionName;
    QString HelpText;
    QString Signature;  // category digit, then one letter per argument (N, S, B, V)
    TVmElementClass ElementClass;
    QString Supplier;
};

class TVmLibrary {
public:
    virtual ~TVmLibrary();
    int Count() const { return int(m_catalog.size()); }
    virtual const TVmLibraryEntry* EntryAt(int index) const;
    // The first entry of that name, compared without regard to case; nullptr when none.
    const TVmLibraryEntry* Find(QStringView name) const;
    void Add(std::unique_ptr<TVmLibraryEntry> entry);

private:
    std::vector<std::unique_ptr<TVmLibraryEntry>> m_catalog;
};

class TVmFunctionLibrary : public TVmLibrary {
public:
    // A new element of the named function, or an "Unknown function : %s" error element.
    std::unique_ptr<TVmEvElement> CreateElement(const QString& name) const;
};

// The process-wide registry, holding the built-in functions from its first use. Further
// functions may be published before expressions that use them compile; it is not synchronised,
// so publish before reports run on other threads.
TVmFunctionLibrary& FunctionRegistry();
void PublishFunction(TVmElementClass elementClass, const QString& name, const QString& helpText,
                     const QString& signature, const QString& supplier);
template <class T>
void PublishFunction(const QString& name, const QString& helpText, const QString& signature,
                     const QString& supplier)
{
    PublishFunction([] { return std::unique_ptr<TVmEvElementFunction>(new T); }, name, helpText,
                    signature, supplier);
}
