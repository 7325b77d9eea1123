#pragma once

#include "library/VmExport/VmAbstractExportFilter.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QBuffer;

// One HTML table per page; texts whose font differs from the report font get a FONT element.
// Wants the report as one continuous page. With an empty file name the document is written to
// memory and read back with MemoryDocument().
class TVmHTMLDocumentFilter : public TVmAbstractExportFilter {
public:
    explicit TVmHTMLDocumentFilter(const QString& fileName);
    ~TVmHTMLDocumentFilter() override;

    QString FilterDescription() const override;
    QString FilterExtension() const override;
    QString FilterName() const override;
    bool ContinuousPage() const override;
    void CreateStream(const QString& fileName) override;
    void CloseStream() override;
    void StorePage() override;

    bool OwnsStream() const { return m_ownsStream; }
    // The document written so far when the filter writes to memory; empty otherwise.
    QByteArray MemoryDocument() const;

private:
    std::unique_ptr<QBuffer> m_memory;
    bool m_ownsStream = false;
};
