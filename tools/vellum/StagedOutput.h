#pragma once

#include <QString>

#include <memory>
#include <vector>

class QTemporaryFile;

// Output files written under temporary names beside their targets and moved into place together
// once every one is complete, so that a run that fails or is stopped leaves neither half a file
// nor only some pages of a set, and a file already at a target stays as it was. What was staged
// and not committed is removed when the object goes.
class StagedOutput {
public:
    StagedOutput();
    ~StagedOutput();
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // Checks that `target` can be written (its folder exists and takes new files, and it is not
    // a folder itself) and returns a new empty file beside it to write instead. Throws
    // vp::EFileError naming the target when it cannot.
    QString Stage(const QString& target);

    // Puts every staged file in place of its target: a regular file (or nothing) is replaced by
    // a rename, anything else (a pipe, a terminal, /dev/null) is written to. Throws
    // vp::EFileError naming the target that failed.
    void Commit();

private:
    struct Entry {
        QString target;
        std::unique_ptr<QTemporaryFile> file;
    };
    std::vector<Entry> m_entries;
};
