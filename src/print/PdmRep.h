#pragma once
// The report module: fills a receipt template with one stored bill and prints it (on a
// print queue, as an ESC/POS raster on a device path, or in the preview), and opens
// the template designer.
#include "print/ReportTemplate.h"
#include "widgets/Hooks.h"

#include <QObject>
#include <QSizeF>

class QTextDocument;
class QWidget;
class TFdm;

// Per-digit capitals of an amount in fen, keyed prefix + place: "仟" … "分" hold the
// capital of that digit ("零" for 0), "万" the capitals of everything from ten thousand up
// ("零" below ten thousand).
QHash<QString, QString> perDigitCapitals(qint64 fen, const QString &prefix = QString());

class TFDMRep : public QObject {
    Q_OBJECT
public:
    explicit TFDMRep(TFdm *dm);
    // The module of a data module (created on first use, owned by it).
    static TFDMRep *of(TFdm *dm);

    // The paper of a receipt format ("Print_FM"): its template, width and printer dots.
    struct Paper {
        QString templateName;  // base name in the folder "Report"
        double widthMm = 210;  // paper width
        double printMm = 190;  // printable width
        int dots = 576;        // raster width on a device path
        bool roll = false;     // roll paper: one page as tall as the receipt; else A4
    };
    Paper paper() const;
    static Paper paperFor(int printFm);

    // The variables and datasets the receipt template gets for a stored bill (throws DbError).
    ReportData receiptData(const ReceiptArgs &args);

    // Lays a rendered document out for the paper; returns the page size in millimetres.
    static QSizeF layout(QTextDocument *document, const Paper &paper);

    // Reads and fills the template of the paper into document; false after the fault was
    // shown (a broken template, a database error). A missing template gives an empty document.
    bool buildReceipt(const ReceiptArgs &args, const Paper &paper, QTextDocument *document);

    // The receipt routine: prints (or previews) the receipt and, with "MeMony_box", pulses
    // the drawer; false after the failure was shown.
    bool printReceipt(QWidget *parent, const ReceiptArgs &args);

    // The newest stored bill as receipt arguments (empty billNo: none).
    ReceiptArgs newestBill();

    // Opens the template designer on a template of the folder "Report".
    void designTemplate(QWidget *parent, const QString &templateName);

private:
    TFdm *m_dm;
};
