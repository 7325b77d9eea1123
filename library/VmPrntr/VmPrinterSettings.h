#pragma once

#include "platform/core/Component.h"
#include "platform/core/Persistent.h"
#include "library/VmPrntr/VmPaper.h"

#include <QObject>
#include <QPageLayout>
#include <QString>

// The printer and paper choices a report carries and copies into its output device for a run.
class TVmPrinterSettings : public vp::Persistent {
    Q_OBJECT

public:
    explicit TVmPrinterSettings(QObject* parent = nullptr) : vp::Persistent(parent) {}
    void Assign(const vp::Persistent& source) override;

    int Copies() const { return m_copies; }
    void SetCopies(int copies) { m_copies = copies; }
    bool Duplex() const { return m_duplex; }
    void SetDuplex(bool duplex) { m_duplex = duplex; }
    QPageLayout::Orientation Orientation() const { return m_orientation; }
    void SetOrientation(QPageLayout::Orientation orientation) { m_orientation = orientation; }
    TVmBin OutputBin() const { return m_outputBin; }
    void SetOutputBin(TVmBin bin) { m_outputBin = bin; }
    TVmPaperSize PaperSize() const { return m_paperSize; }
    void SetPaperSize(TVmPaperSize size) { m_paperSize = size; }
    // -1: the platform's default printer.
    int PrinterNumber() const { return m_printerNumber; }
    void SetPrinterNumber(int number) { m_printerNumber = number; }
    QString Title() const { return m_title; }
    void SetTitle(const QString& title) { m_title = title; }
    // 0: no bound.
    int FirstPage() const { return m_firstPage; }
    void SetFirstPage(int page) { m_firstPage = page; }
    int LastPage() const { return m_lastPage; }
    void SetLastPage(int page) { m_lastPage = page; }

private:
    int m_copies = 1;
    bool m_duplex = false;
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    TVmBin m_outputBin = TVmBin::Auto;
    TVmPaperSize m_paperSize = TVmPaperSize::Letter;
    int m_printerNumber = -1;
    QString m_title;
    int m_firstPage = 0;
    int m_lastPage = 0;
};

// The printer settings a report carries and stores with its design. Paper size and
// orientation are left out: a report takes them from its page.
class TVellumPrinterSettings : public TVmPrinterSettings {
    Q_OBJECT
    Q_PROPERTY(int Copies READ Copies WRITE SetCopies)
    Q_PROPERTY(bool Duplex READ Duplex WRITE SetDuplex)
    Q_PROPERTY(int FirstPage READ FirstPage WRITE SetFirstPage)
    Q_PROPERTY(int LastPage READ LastPage WRITE SetLastPage)
    Q_PROPERTY(VmPaper::TVmBin OutputBin READ OutputBin WRITE SetOutputBin)
    VM_DEFAULT(Copies, "1")
    VM_DEFAULT(Duplex, "false")
    VM_DEFAULT(FirstPage, "0")
    VM_DEFAULT(LastPage, "0")
    VM_DEFAULT(OutputBin, "Auto")

public:
    explicit TVellumPrinterSettings(QObject* parent = nullptr) : TVmPrinterSettings(parent) {}
};
