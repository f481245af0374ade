#pragma once
// Stock lines and stock documents without widgets: the find-or-add of a stock line that
// every stock document uses (purchases, stocktaking, transfers), and the posting of a
// purchase document with its lines, costs and stock.
#include <QDateTime>
#include <QString>
#include <QVector>
#include <array>
#include <memory>
#include <stdexcept>

#include "stock/Workbook.h"

class TFdm;

// What makes a stock line (kcmx): two receipts go to the same line exactly when all of
// these are equal. Values are compared and stored trimmed; a NULL counts as empty.
struct StockLineKey {
    QString code;                 // bh
    QString batch;                // ph
    QString expiry;               // yxq: "yyyy-MM-dd" or empty
    std::array<QString, 6> attrs; // KcZD1..KcZD6: sphere, cylinder, colour, model, material, coating
    QString warehouse;            // CkNum
};

// Finds and adds to stock lines with statements prepared once, so a document of
// thousands of lines stays cheap. Use inside the caller's transaction.
class StockLines {
public:
    explicit StockLines(TFdm *dm);
    ~StockLines();
    StockLines(const StockLines &) = delete;
    StockLines &operator=(const StockLines &) = delete;

    // The line of this identity; -1 when there is none. Throws DbError.
    qint64 find(const StockLineKey &key);
    // Adds quantity to the line of this identity, creating it (created = its creation
    // time, "yyyy-MM-dd HH:mm:ss") when missing. Returns its Kcmxid. Throws DbError.
    qint64 add(const StockLineKey &key, double quantity, const QString &created);
    // Stock of an item over every warehouse (the sum of kc; 0 without lines).
    double itemStock(const QString &code);

private:
    struct Statements;
    TFdm *m_dm;
    std::unique_ptr<Statements> m_st;
};

// A refused document or line value (a quantity or price that is not a number).
class PostingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One line of the purchase entry grid, as text.
struct PurchaseLine {
    int row = 0;           // grid row, for messages
    QString code, name;
    QString material, model, coating, colour;   // KcZD5, KcZD4, KcZD6, KcZD3
    QString price, quantity;
    QString sphere, cylinder;                   // KcZD1, KcZD2
    QString expiry;        // "yyyy-MM-dd", "yyyymmdd" or empty
    QString batch;
    QString quality, packaging;
};

struct PurchaseDocument {
    QString supplierCode, supplierName;
    QString warehouse;
    QString remark;
    QString operatorCode;
    QDateTime date;        // the document date; invalid: the server time
    QVector<PurchaseLine> lines;
};

struct PurchaseResult {
    QString number;        // empty when nothing was posted
    qint64 totalFen = 0;
    int lines = 0;         // document lines written
    QDateTime date;
};

namespace Purchase {
// An expiry cell as stored: "yyyymmdd" becomes "yyyy-MM-dd"; a valid "yyyy-MM-dd" stays;
// empty stays empty. A null QString when the text is no valid date.
QString expiryText(const QString &cell);
// Amounts: text to fen (false when not a number), fen to "0.00".
bool parseNumber(const QString &text, double *value);
qint64 toFen(double amount);
QString money(qint64 fen);
// price × quantity in fen, rounded half away from zero.
qint64 amountFen(double price, double quantity);
// The amount cell of a line: price × quantity as "0.00"; "0.00" when either is no number.
QString amountText(const QString &price, const QString &quantity);
// New moving-average cost (fen) of stock `stock` at cost `costFen` receiving `quantity`
// at `priceFen`: stock below zero weighs nothing; when nothing positive remains the cost stays.
qint64 averageCost(double stock, qint64 costFen, double quantity, qint64 priceFen);

// The rows ("2,4,") whose expiry is not a valid date; empty when all are.
QString badExpiryRows(const QVector<PurchaseLine> &lines);
// The rows ("3,") whose code is not in the catalogue. Throws DbError.
QString unknownCodeRows(TFdm *dm, const QVector<PurchaseLine> &lines);
// The message that stops a save before anything is written ("第2,4,行有效期不合法！",
// "第3,行编码不存在！"), empty when the document may be posted. Throws DbError.
QString check(TFdm *dm, const PurchaseDocument &doc);

// The titles an imported purchase sheet must have, in the order they are checked.
QStringList importTitles();
// The lines of an imported purchase sheet, numbered from firstRow on (grid rows):
// amount = price × quantity, expiry "yyyy-MM-dd" (a date cell, or "yyyymmdd" as text or
// number), quality "合格", packaging "完好". An expiry that is no such date is left empty
// and its row goes to *badExpiry ("3,5,"). False with the message for the first missing
// title ("Execl文件缺少表头 名称 ,请到Excel文件增加该表头！").
bool linesFromSheet(const Workbook::Sheet &sheet, int firstRow, QVector<PurchaseLine> *lines, QString *badExpiry,
                    QString *error);

// Posts the document in one transaction: the header "JH"+yymmdd+serial, for every line
// with a quantity other than 0 the item's purchase price and moving-average cost, the
// document line and its stock line. All or nothing. Nothing is written (an empty number
// comes back) when no line has a quantity. After the commit a document date that differs
// from the server time at hour level is logged ("YC").
// Throws PostingError (a quantity or price that is no number) or DbError.
PurchaseResult post(TFdm *dm, const PurchaseDocument &doc);
} // namespace Purchase
