#pragma once

// A private print spooler for tests: its own cupsd on a socket in a temporary folder, with
// cups-pdf queues whose PDFs land in that folder. Started and stopped by the test; the machine's
// own spooler, if any, is left alone. CUPS_SERVER points this process at the private socket, so
// start the sandbox before anything in the process talks to CUPS.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <vector>

namespace vmtest {

class CupsSandbox {
public:
    static constexpr const char* kCupsd = "/usr/sbin/cupsd";
    static constexpr const char* kBackend = "/usr/lib/cups/backend/cups-pdf";
    static constexpr const char* kPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

    // Why the sandbox cannot run here, or empty.
    static QString Missing()
    {
        for (const char* path : {kCupsd, kBackend, kPpd, "/usr/sbin/lpadmin", "/usr/bin/pdfinfo"})
            if (!QFile::exists(QString::fromLatin1(path)))
                return QStringLiteral("%1 is not installed").arg(QString::fromLatin1(path));
        return QString();
    }

    ~CupsSandbox() { Stop(); }

    bool Start(QString* why)
    {
        if (!m_dir.isValid()) {
            *why = QStringLiteral("no temporary folder");
            return false;
        }
        const QString root = m_dir.path();
        QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        for (const char* sub : {"etc/ppd", "spool/tmp", "cache", "log", "state", "out"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        Write(root + QStringLiteral("/etc/cupsd.conf"),
              QStringLiteral("Listen %1/cups.sock\nLogLevel debug\nWebInterface No\nBrowsing No\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                  .arg(root));
        Write(root + QStringLiteral("/etc/cups-files.conf"),
              QStringLiteral("ServerRoot %1/etc\nRequestRoot %1/spool\nTempDir %1/spool/tmp\nStateDir %1/state\n"
                             "CacheDir %1/cache\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                             "PageLog %1/log/page_log\nUser lp\nGroup lp\n")
                  .arg(root));
        qputenv("CUPS_SERVER", (root + QStringLiteral("/cups.sock")).toLocal8Bit());
        m_cupsd = std::make_unique<QProcess>();
        m_cupsd->setProcessChannelMode(QProcess::MergedChannels);
        m_cupsd->start(QString::fromLatin1(kCupsd), {QStringLiteral("-f"), QStringLiteral("-c"),
                                                      root + QStringLiteral("/etc/cupsd.conf"), QStringLiteral("-s"),
                                                      root + QStringLiteral("/etc/cups-files.conf")});
        if (!m_cupsd->waitForStarted(5000)) {
            *why = QStringLiteral("cupsd did not start");
            return false;
        }
        QElapsedTimer timer;
        timer.start();
        while (!QFile::exists(root + QStringLiteral("/cups.sock"))) {
            if (timer.elapsed() > 10000 || m_cupsd->state() != QProcess::Running) {
                *why = QStringLiteral("cupsd did not come up: %1").arg(QString::fromLocal8Bit(m_cupsd->readAll()));
                return false;
            }
            QThread::msleep(20);
        }
        return true;
    }

    // Adds a cups-pdf queue; `duplex` gives it a two-sided option the stock PPD lacks.
    bool AddQueue(const QString& name, bool duplex, QString* why)
    {
        QString ppd = QString::fromLatin1(kPpd);
        if (duplex) {
            QFile in(ppd);
            in.open(QIODevice::ReadOnly);
            QByteArray text = in.readAll();
            const QByteArray option =
                "*OpenUI *Duplex/Double-Sided Printing: PickOne\n*OrderDependency: 10 AnySetup *Duplex\n"
                "*DefaultDuplex: None\n*Duplex None/Off: \"<</Duplex false>>setpagedevice\"\n"
                "*Duplex DuplexNoTumble/Long Edge: \"<</Duplex true/Tumble false>>setpagedevice\"\n"
                "*Duplex DuplexTumble/Short Edge: \"<</Duplex true/Tumble true>>setpagedevice\"\n"
                "*CloseUI: *Duplex\n";
            text.replace("*OpenUI *Resolution", option + "*OpenUI *Resolution");
            ppd = m_dir.filePath(name + QStringLiteral(".ppd"));
            Write(ppd, QString::fromLatin1(text));
        }
        // cups-pdf reads the configuration named after the queue's device URI from the
        // system folder; it sends that queue's PDFs into the sandbox.
        const QString conf = QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(name);
        Write(conf, QStringLiteral("Out %1\nLabel 0\nTitlePref 1\n").arg(OutDir()));
        m_confs << conf;
        QProcess lpadmin;
        lpadmin.setProcessChannelMode(QProcess::MergedChannels);
        lpadmin.start(QStringLiteral("/usr/sbin/lpadmin"),
                      {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                       QStringLiteral("cups-pdf:/") + name, QStringLiteral("-P"), ppd});
        lpadmin.waitForFinished(20000);
        if (lpadmin.exitCode() != 0) {
            *why = QStringLiteral("lpadmin failed: %1").arg(QString::fromLocal8Bit(lpadmin.readAll()));
            return false;
        }
        m_queues << name;
        return true;
    }

    QString OutDir() const { return m_dir.filePath(QStringLiteral("out")); }
    QString Log() const
    {
        QFile f(m_dir.filePath(QStringLiteral("log/error_log")));
        f.open(QIODevice::ReadOnly);
        return QString::fromLocal8Bit(f.readAll());
    }

    // Waits until `count` PDFs have landed and are complete; returns their paths.
    QStringList WaitForPdfs(int count, int timeoutMs = 60000) const
    {
        QElapsedTimer timer;
        timer.start();
        QStringList done;
        while (timer.elapsed() < timeoutMs) {
            done.clear();
            for (const QFileInfo& f : QDir(OutDir()).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
                if (IsWholePdf(f.absoluteFilePath()))
                    done << f.absoluteFilePath();
            if (done.size() >= count)
                return done;
            QThread::msleep(100);
        }
        return done;
    }

    void ClearOutput() const
    {
        for (const QString& f : QDir(OutDir()).entryList({QStringLiteral("*.pdf")}, QDir::Files))
            QFile::remove(QDir(OutDir()).filePath(f));
    }

    void Stop()
    {
        for (const QString& q : m_queues)
            QProcess::execute(QStringLiteral("/usr/sbin/lpadmin"), {QStringLiteral("-x"), q});
        m_queues.clear();
        if (m_cupsd) {
            m_cupsd->terminate();
            if (!m_cupsd->waitForFinished(10000)) {
                m_cupsd->kill();
                m_cupsd->waitForFinished(5000);
            }
            m_cupsd.reset();
        }
        for (const QString& c : m_confs)
            QFile::remove(c);
        m_confs.clear();
    }

private:
    static void Write(const QString& path, const QString& text)
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text.toLocal8Bit());
    }

    static bool IsWholePdf(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly) || f.size() < 16)
            return false;
        f.seek(f.size() - 16);
        return f.read(16).contains("%%EOF");
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/vmcups.XXXXXX")};
    std::unique_ptr<QProcess> m_cupsd;
    QStringList m_queues;
    QStringList m_confs;
};

// Page count and text of a PDF, through poppler's tools.
inline int PdfPages(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    for (const QString& line : QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// Pages printed here carry their number as a dark block in one of `columns` columns (the spooler
// turns text into glyph drawings without a text layer, so the text cannot be read back).
// Returns, per page, the number of the darkest column holding a mark, or 0.
inline std::vector<int> PdfPageMarks(const QString& pdf, int columns)
{
    QTemporaryDir dir;
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("12"), QStringLiteral("-gray"), pdf,
                                         dir.filePath(QStringLiteral("p"))});
    p.waitForFinished(60000);
    std::vector<int> marks;
    for (const QString& name : QDir(dir.path()).entryList({QStringLiteral("p-*.pgm")}, QDir::Files, QDir::Name)) {
        QImage image(dir.filePath(name));
        int best = 0;
        double darkest = 128;
        for (int slot = 0; slot < columns; ++slot) {
            double sum = 0;
            int count = 0;
            for (int y = image.height() / 4 + 2; y < image.height() / 2 - 2; ++y)
                for (int x = slot * image.width() / columns + 1; x < slot * image.width() / columns + image.width() / (2 * columns); ++x) {
                    sum += qGray(image.pixel(x, y));
                    ++count;
                }
            if (count && sum / count < darkest) {
                darkest = sum / count;
                best = slot + 1;
            }
        }
        marks.push_back(best);
    }
    return marks;
}

// The options the spooler was given for its jobs, one line per job, from its log.
inline QStringList JobOptions(const QString& log)
{
    QStringList lines;
    for (const QString& line : log.split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral("argv[5]=")))
            lines << line.mid(line.indexOf(QStringLiteral("argv[5]=")));
    return lines;
}

inline QStringList PdfPageTexts(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

}  // namespace vmtest
