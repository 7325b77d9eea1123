/*
 * Prints lines of text in which every part in braces is replaced by the value of its expression.
 * The parsing and evaluation are handed to a merger that the control owns through a unique_ptr.
 * RemoveBlankLines is a plain flag that has no side effect when set.
 */
#pragma once

// Expression memos: lines of text with expressions in braces.

#include "library/VmCtrls/VmLabel.h"

#include <memory>

// A forward declaration is enough here, because the class only holds the merger through a
// unique_ptr and returns it as a pointer.
class TVmMerger;

// Lines of text in which every part in braces is replaced by the value of its expression.
class TVmExprMemo : public TVmCustomLabel {
    Q_OBJECT
    Q_PROPERTY(bool RemoveBlankLines READ RemoveBlankLines WRITE SetRemoveBlankLines)
    Q_PROPERTY(VmAlignment::TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(bool AlignToBand READ AlignToBand WRITE SetAlignToBand)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool AutoStretch READ AutoStretch WRITE SetAutoStretch)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(vp::Font* Font READ Font)
    Q_PROPERTY(QStringList Lines READ Lines WRITE SetLines)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    VM_DEFAULT(RemoveBlankLines, "false")
    VM_DEFAULT(AutoSize, "true")
    VM_DEFAULT(AutoStretch, "false")
    VM_DEFAULT(Transparent, "false")
    VM_DEFAULT(WordWrap, "true")
    VM_DEFAULT(Alignment, "taLeftJustify")
    VM_DEFAULT(AlignToBand, "false")
    VM_DEFAULT(Color, "#ffffff")
    VM_DEFAULT(ParentFont, "true")

public:
    explicit TVmExprMemo(vp::Component* owner);
    // Declared out of line so that the unique_ptr destroys the merger where its full type is
    // known.
    ~TVmExprMemo() override;

    bool RemoveBlankLines() const { return m_removeBlankLines; }
    void SetRemoveBlankLines(bool on) { m_removeBlankLines = on; }
    // A non-owning pointer, valid only while the control lives.
    TVmMerger* Merger() const { return m_merger.get(); }

    // The text to print comes from the lines, not the caption.
    bool IsCaptionBased() const override { return false; }
    void BeginPrinting() override;
    void PrintAt(const TVmPrintContext& context, int x, int y) override;
    void EndPrinting() override;

private:
    std::unique_ptr<TVmMerger> m_merger;
    bool m_removeBlankLines = false;
};
