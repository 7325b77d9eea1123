// libFuzzer entry point for prepared-report files: the page list opens the bytes as a saved
// file (either header layout, plain or coded pages) and fetches every page it counts.
//
// Any bytes must end in an opened list or an EFileError: no crash, no other exception, no hang,
// no allocation beyond what the file's size justifies. A file that opens must give every page
// it counts, and a copy saved from it must open again with the same header and the same pages:
// a report a user can open but not save, or whose copy reads differently, is a fault as well.
#include "library/VmStore/VmPageList.h"
#include "platform/core/Errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

[[noreturn]] void Finding(const char* what, const QString& detail = QString())
{
    std::fprintf(stderr, "prepared-report fuzz finding: %s\n%s\n", what, qPrintable(detail));
    std::abort();
}

const QTemporaryDir& Folder()
{
    // In memory where there is a memory file system: a save syncs its file to disk, which
    // would otherwise take most of the time of every input.
    static const QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists()
                                          ? QStringLiteral("/dev/shm/vellum-prepared-fuzz-XXXXXX")
                                          : QDir::tempPath() + QStringLiteral("/vellum-prepared-fuzz-XXXXXX"));
    if (!folder.isValid())
        Finding("no temporary folder", folder.errorString());
    return folder;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        Finding("cannot write the input file", file.errorString());
}

// Every page the list counts, or nothing when one of them is refused as damaged.
std::optional<std::vector<QByteArray>> FetchAll(TVmPageList& list)
{
    std::vector<QByteArray> pages;
    try {
        for (int n = 1; n <= list.StoredCount(); ++n) {
            std::optional<QByteArray> page = list.FetchPage(n);
            if (!page)
                Finding("a counted page is missing", QString::number(n));
            pages.push_back(std::move(*page));
        }
    } catch (const vp::EFileError&) {
        return std::nullopt;
    }
    if (list.FetchPage(0) || list.FetchPage(list.StoredCount() + 1))
        Finding("a page outside the count was given");
    return pages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = Folder().filePath(QStringLiteral("input.vmp"));
    const QString copy = Folder().filePath(QStringLiteral("copy.vmp"));
    WriteFile(input, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

    TVmPageList list;
    try {
        list.OpenFile(input);
    } catch (const vp::EFileError&) {
        return 0;
    }
    const std::optional<std::vector<QByteArray>> pages = FetchAll(list);
    if (!pages)
        return 0;

    try {
        list.CopyToFile(copy);
    } catch (const vp::EFileError& error) {
        Finding("an opened file cannot be saved", QString::fromUtf8(error.what()));
    }
    TVmPageList again;
    try {
        again.OpenFile(copy);
    } catch (const vp::EFileError& error) {
        Finding("a saved copy does not open", QString::fromUtf8(error.what()));
    }
    const TVmPageListHeader a = list.Header();
    const TVmPageListHeader b = again.Header();
    if (a.PageCount != b.PageCount || a.Compressed != b.Compressed || a.HeaderSize != b.HeaderSize)
        Finding("a saved copy has another header");
    if (FetchAll(again) != pages)
        Finding("a saved copy gives other pages");
    return 0;
}
