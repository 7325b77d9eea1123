#pragma once

// The merger of expression memos: finds the parts in braces of a text, evaluates them and
// merges their values into it.

#include "library/VmExpr/VmExpr.h"

#include <QStringList>

#include <memory>
#include <vector>

// The evaluator of one part in braces, with where its value goes.
class TMemoEvaluator : public TVmEvaluator {
public:
    int LineIndex = 0;
    // 1-based position in the template line at which the value is inserted.
    int InsertPos = 1;
};

// Finds the parts in braces of a text, evaluates them and merges their values into it.
class TVmMerger {
public:
    TVmMerger();
    ~TVmMerger();
    TVmMerger(const TVmMerger&) = delete;
    TVmMerger& operator=(const TVmMerger&) = delete;

    QStringList SourceLines;
    QStringList TemplateLines;
    QStringList OutputLines;
    bool IsMerged = false;
    bool IsPrepared = false;
    std::vector<std::unique_ptr<TMemoEvaluator>> Parts;
    // Given to every part's evaluator. The merger owns an empty list of its own until one is
    // given; a list given from outside stays its giver's.
    TVmDataSetList* DataSetList = nullptr;

    void ExtractParts();
    void MergeValues();
    QStringList MergedText() const { return IsMerged ? OutputLines : QStringList(); }
    void ReleaseParts();

private:
    TVmDataSetList m_ownList;
};
