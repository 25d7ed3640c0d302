#include "About.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "Dialogs.h"

namespace ui {
namespace {

// The line the box's places were drawn for.
constexpr int kDesignLine = 13;

QLabel* Text(QWidget* parent, const char* name, const QString& text, bool wrap) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(wrap);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// Places a one-line label: at least as large as drawn, as large as its text
// needs in its own font.
void PlaceLine(QLabel* label, QPoint at, QSize drawn) {
    const QSize needed = label->sizeHint();
    label->setGeometry(QRect(at, drawn.expandedTo(needed)));
}

// Places a wrapped label at its drawn width, as tall as its lines need.
void PlaceParagraph(QLabel* label, QPoint at, QSize drawn) {
    label->setGeometry(QRect(at, drawn));
    label->resize(drawn.width(), std::max(drawn.height(), label->heightForWidth(drawn.width())));
}

}  // namespace

TfAbout::TfAbout(QWidget* parent)
    // Customised, so the title bar offers closing and nothing else.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName("fAbout");
    setFont(ProgramFont());
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Program Hakkında"));
    setSizeGripEnabled(false);

    auto* bevel = new QFrame(this);
    bevel->setObjectName("Bevel1");
    bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);

    auto* image = new QLabel(this);
    image->setObjectName("Image1");

    Text(this, "Label2",
         QStringLiteral("Programın amacı e-okul için öğrenci fotoğraflarının otomatik olarak uygun "
                        "boyutlarda hazırlanmasıdır."),
         true);
    Text(
        this, "Label3",
        QStringLiteral("\"Resim Dosyalarını Aç\" menüsünden pek çok resmi seçebilirsiniz. Program "
                       "resimlerdeki yüzleri otomatik olarak algılayıp uygun boyutlarda kaydetmeye "
                       "olanak sağlar."),
        true);
    Text(this, "Label4", QStringLiteral("Görüş, öneri ve sorularınız için iletişim adresi"), false);
    QLabel* contact = Text(this, "Label5", QStringLiteral("iletisim@vesika.example"), false);
    QFont bold;  // only the weight, so the box's font still reaches it
    bold.setBold(true);
    contact->setFont(bold);
    contact->setStyleSheet("color: navy;");
    Text(this, "Label1", QStringLiteral("© 2026 Vesika geliştiricileri"), false);

    auto* ok = new QPushButton(QStringLiteral("Tamam"), this);
    ok->setObjectName("Button1");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    FormCreate();
    LayOut();
}

void TfAbout::FormCreate() {
    findChild<QLabel*>("Image1")->setPixmap(QApplication::windowIcon().pixmap(QSize(48, 48)));
}

void TfAbout::LayOut() {
    auto* bevel = findChild<QFrame*>("Bevel1");
    auto* image = findChild<QLabel*>("Image1");
    auto* purpose = findChild<QLabel*>("Label2");
    auto* paragraph = findChild<QLabel*>("Label3");
    auto* contactLine = findChild<QLabel*>("Label4");
    auto* contact = findChild<QLabel*>("Label5");
    auto* credit = findChild<QLabel*>("Label1");
    auto* ok = findChild<QPushButton*>("Button1");
    if (!bevel || !image || !purpose || !paragraph || !contactLine || !contact || !credit || !ok)
        return;  // a font change while the children are still being made

    // The drawn places hold for a 13-pixel line; the gaps between texts grow
    // with a taller one, so the box keeps its proportions.
    const int line = std::max(fontMetrics().lineSpacing(), contact->fontMetrics().lineSpacing());
    const double grow = std::max(1.0, double(line) / kDesignLine);
    auto gap = [grow](int drawn) { return int(std::lround(drawn * grow)); };
    const QSize oneLine(0, kDesignLine);

    image->setGeometry(48, 32, 59, 51);
    PlaceParagraph(purpose, {131, 57}, {343, 26});
    // The paragraph under both the icon and the purpose, as far below as drawn.
    const int underTop = std::max(image->geometry().bottom(), purpose->geometry().bottom()) + 1;
    PlaceParagraph(paragraph, {52, std::max(94, underTop + gap(11))}, {429, 39});
    // One empty line always parts the paragraph's last line from the contact line.
    const int paragraphEnd = paragraph->y() + paragraph->heightForWidth(paragraph->width());
    PlaceLine(contactLine, {52, std::max(134, paragraphEnd + line)}, oneLine + QSize(204, 0));
    // The address at least one empty line below it.
    PlaceLine(contact, {52, std::max(174, contactLine->geometry().bottom() + 1 + line)},
              oneLine + QSize(131, 0));
    PlaceLine(credit, {54, std::max(190, contact->geometry().bottom() + 1 + gap(3))},
              oneLine + QSize(130, 0));

    int textsRight = 0;
    for (QLabel* label : {purpose, paragraph, contactLine, contact, credit})
        textsRight = std::max(textsRight, label->geometry().right() + 1);
    const int bevelRight = std::max(531, textsRight + 26);
    const int bevelBottom = std::max(219, credit->geometry().bottom() + 1 + gap(16));
    bevel->setGeometry(QRect(QPoint(26, 20), QPoint(bevelRight - 1, bevelBottom - 1)));

    // Its text and the style's margins; not the style's least width, which
    // would make the drawn 75 pixels wider in some styles.
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, ok) +
                             style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, ok));
    const QSize button = QSize(75, 25).expandedTo(
        {ok->fontMetrics().horizontalAdvance(ok->text()) + margins, ok->sizeHint().height()});
    ok->setGeometry(QRect(QPoint(bevelRight - button.width(), bevelBottom + 14), button));
    setFixedSize(bevelRight + 26, ok->geometry().bottom() + 1 + 15);
}

void TfAbout::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange) LayOut();
}

void TfAbout::keyPressEvent(QKeyEvent* event) {
    // Only the button or the close box closes the box; Esc does not.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

}  // namespace ui
