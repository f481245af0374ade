/*
 * Edits one report template file beside a rendered preview of it. The constructor loads the file
 * into the source editor and takes the preview data once from the newest stored bill. It also
 * wires editing to a single-shot timer, so each pause in typing re-renders the text through
 * renderReportTemplate. A broken template only sets the red fault label. Saving writes the editor
 * text back to the same path, creating its folder first.
 */
#include "print/Pmbsj.h"

#include "core/Ui.h"
#include "data/Pdm.h"
#include "print/PdmRep.h"
#include "widgets/DbGuard.h"
#include "widgets/FormKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QSplitter>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

// m_path is set in the initializer list because the path label and the load below both read it.
TFmbsj::TFmbsj(TFdm *dm, const QString &templateName, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_path(reportTemplatePath(dm->ProgramFolder, templateName))
{
    setObjectName(QStringLiteral("TFmbsj"));
    setWindowTitle(QStringLiteral("打印格式设计 - %1").arg(templateName));
    Memo1 = named(new QPlainTextEdit, "Memo1");
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Preview = named(new QTextBrowser, "Preview");
    labError = named(new QLabel, "labError");
    labError->setStyleSheet(QStringLiteral("color: #b00000;"));
    labError->setWordWrap(true);

    auto *splitter = new QSplitter;
    splitter->addWidget(Memo1);
    splitter->addWidget(Preview);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("模板文件：%1").arg(QDir::toNativeSeparators(m_path))));
    layout->addWidget(splitter, 1);
    layout->addWidget(labError);
    auto *buttons = buttonRow(this, {{"RzBitBtn1", QStringLiteral("保存")}, {"RzBitBtn2", QStringLiteral("关闭[Esc]")}}, true);
    layout->addLayout(buttons);
    // The buttons are found by the object names handed to buttonRow, so those names and these
    // lookups must stay the same.
    RzBitBtn1 = findChild<QPushButton *>(QStringLiteral("RzBitBtn1"));
    RzBitBtn2 = findChild<QPushButton *>(QStringLiteral("RzBitBtn2"));
    resize(1000, 640);

    // A missing file starts as an empty template.
    QFile file(m_path);
    if (file.open(QIODevice::ReadOnly))
        Memo1->setPlainText(QString::fromUtf8(file.readAll()));

    // The preview shows the newest stored bill (none: the variables stay empty).
    guarded(dm, [&] {
        TFDMRep *rep = TFDMRep::of(dm);
        const ReceiptArgs bill = rep->newestBill();
        // An empty bill number means no bill is stored; m_data then stays empty and every variable
        // renders as nothing.
        if (!bill.billNo.isEmpty())
            m_data = rep->receiptData(bill);
    });

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(300);
    connect(m_timer, &QTimer::timeout, this, &TFmbsj::refreshPreview);
    // Each edit restarts the 300 ms single-shot timer, so rendering runs once after typing pauses
    // instead of on every keystroke; qOverload picks the start() that takes no argument.
    connect(Memo1, &QPlainTextEdit::textChanged, m_timer, qOverload<>(&QTimer::start));
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFmbsj::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Rendered once here so the preview shows before the first edit.
    refreshPreview();
}

void TFmbsj::refreshPreview()
{
    const RenderResult r = renderReportTemplate(Memo1->toPlainText(), m_data);
    // On a fault the label gets the line and the text, and the preview keeps the last good HTML.
    if (!r.ok) {
        labError->setText(QStringLiteral("第%1行：%2").arg(r.line).arg(r.error));
        return;
    }
    labError->clear();
    Preview->setHtml(r.html);
}

void TFmbsj::RzBitBtn1Click()
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    const QByteArray bytes = Memo1->toPlainText().toUtf8();
    // QSaveFile writes a temporary file and only commit() replaces the template, so a failed open,
    // a short write or a failed commit leaves the old file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        m_dm->Inform(QStringLiteral("保存失败：%1").arg(QDir::toNativeSeparators(m_path)));
        return;
    }
    m_dm->Inform(QStringLiteral("保存成功！"));
}
