#include "About.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "Dialogs.h"

namespace ui {
namespace {

QLabel* Text(QWidget* parent, const char* name, QRect place, const QString& text, bool wrap) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(wrap);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (wrap) {
        label->setGeometry(place);
    } else {
        // One line: as wide as the text needs in this font, from its place.
        label->move(place.topLeft());
        label->resize(std::max(place.width(), label->sizeHint().width()), place.height());
    }
    return label;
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
    setFixedSize(kClientSize);
    setSizeGripEnabled(false);

    auto* bevel = new QFrame(this);
    bevel->setObjectName("Bevel1");
    bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    bevel->setGeometry(26, 20, 505, 199);

    auto* image = new QLabel(this);
    image->setObjectName("Image1");
    image->setGeometry(48, 32, 59, 51);

    Text(this, "Label2", {131, 57, 343, 26},
         QStringLiteral("Programın amacı e-okul için öğrenci fotoğraflarının otomatik olarak uygun "
                        "boyutlarda hazırlanmasıdır."),
         true);
    QLabel* paragraph = Text(
        this, "Label3", {52, 94, 429, 39},
        QStringLiteral("\"Resim Dosyalarını Aç\" menüsünden pek çok resmi seçebilirsiniz. Program "
                       "resimlerdeki yüzleri otomatik olarak algılayıp uygun boyutlarda kaydetmeye "
                       "olanak sağlar."),
        true);
    QLabel* contactLine =
        Text(this, "Label4", {52, 134, 204, 13},
             QStringLiteral("Görüş, öneri ve sorularınız için iletişim adresi"), false);
    // The paragraph takes as many lines as this font needs, and one empty
    // line always parts it from the contact line.
    const int textHeight = paragraph->heightForWidth(paragraph->width());
    paragraph->resize(paragraph->width(), std::max(paragraph->height(), textHeight));
    contactLine->move(contactLine->x(),
                      std::max(contactLine->y(), paragraph->y() + textHeight +
                                                     contactLine->fontMetrics().lineSpacing()));
    QLabel* contact =
        Text(this, "Label5", {52, 174, 131, 13}, QStringLiteral("iletisim@vesika.example"), false);
    QFont bold = contact->font();
    bold.setBold(true);
    contact->setFont(bold);
    contact->resize(std::max(131, contact->sizeHint().width()), 13);
    contact->setStyleSheet("color: navy;");
    Text(this, "Label1", {54, 190, 130, 13}, QStringLiteral("© 2026 Vesika geliştiricileri"),
         false);

    auto* ok = new QPushButton(QStringLiteral("Tamam"), this);
    ok->setObjectName("Button1");
    ok->setGeometry(456, 233, 75, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    FormCreate();
}

void TfAbout::FormCreate() {
    findChild<QLabel*>("Image1")->setPixmap(QApplication::windowIcon().pixmap(QSize(48, 48)));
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
