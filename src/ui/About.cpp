/*
 * Builds a fixed-size dialog box with the program's name, version text, two clickable links and an
 * OK button. The captions come from the window services when the box is constructed, so a later
 * language change does not reach an open box. A click on a link runs its stored action, which
 * calls the dialog's own click method, and that hands the label's text to the services' dialogs to
 * open.
 */
#include "ui/About.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "diverse/Diverse.h"
#include "diverse/widgets/Controls.h"
#include "diverse/widgets/Dialogs.h"
#include "diverse/widgets/WindowServices.h"

namespace {
constexpr const char* kHomePage = "https://quillmere.harlowick.example/";
constexpr const char* kSupport = "support@harlowick.example";

// A label that runs an action when clicked, drawn as a link.
class TLinkLabel : public QLabel {
 public:
  TLinkLabel(const QString& text, QWidget* parent, std::function<void()> onClick)
      : QLabel(text, parent), OnClick_(std::move(onClick)) {
    setStyleSheet("color: blue; text-decoration: underline;");
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // Acts on release, not on press: dragging off the label before letting go cancels the click.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) OnClick_();
  }

 private:
  std::function<void()> OnClick_;
};

}  // namespace

TfrmAbout::TfrmAbout(TWindowServices& services, QWidget* parent)
    : QDialog(parent), S_(services) {
  setObjectName("frmAbout");
  setWindowTitle(S_.GetText("AboutCaption"));
  lblProgName = Make<QLabel>(this, "lblProgName");
  lblProgName->setText("Quillmere");
  QFont bold = lblProgName->font();
  bold.setBold(true);
  // Scales in floating point, so an 11-point font becomes 13 and a 9-point one about 10.6.
  bold.setPointSizeF(bold.pointSizeF() * 13 / 11);
  lblProgName->setFont(bold);
  lblVer = Make<QLabel>(this, "lblVer");
  lblVer->setText(QStringList{FormatMessage1(S_.GetText("AboutVersion"), QUILLMERE_VERSION),
                               S_.GetText("AboutPurpose1"), S_.GetText("AboutPurpose2"),
                               S_.GetText("AboutCredit")}
                       .join('\n'));  // a "\r" would be drawn as a glyph of its own
  lblHomePage = Make<QLabel>(this, "Label1");
  lblHomePage->setText(S_.GetText("AboutHomePage"));
  // The lambda may keep a bare this: the label is the dialog's child and is destroyed with it.
  lblSiteLink = new TLinkLabel(kHomePage, this, [this] { lblSiteLinkClick(); });
  lblSiteLink->setObjectName("lblSiteLink");
  lblSupport = Make<QLabel>(this, "Label3");
  lblSupport->setText(S_.GetText("AboutSupport"));
  lblMailLink = new TLinkLabel(kSupport, this, [this] { lblMailLinkClick(); });
  lblMailLink->setObjectName("lblMailLink");
  btnOk = Button(this, "btnOk", S_.GetText("ButtonOK"));
  btnOk->setDefault(true);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

  auto* column = new QVBoxLayout(this);
  column->addWidget(lblProgName);
  column->addWidget(lblVer);
  auto* links = new QGridLayout;
  links->addWidget(lblHomePage, 0, 0);
  links->addWidget(lblSiteLink, 0, 1);
  links->addWidget(lblSupport, 1, 0);
  links->addWidget(lblMailLink, 1, 1);
  // Spare width goes to the links' column, keeping the captions close to them.
  links->setColumnStretch(1, 1);
  column->addLayout(links);
  column->addWidget(btnOk, 0, Qt::AlignHCenter);
  // A fixed box, as large as its texts need.
  column->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmAbout::lblSiteLinkClick() { S_.Dialogs().OpenUrl(lblSiteLink->text()); }

// The label holds the bare address, so the scheme is added only here; the site link's text already
// carries its own.
void TfrmAbout::lblMailLinkClick() { S_.Dialogs().OpenUrl("mailto:" + lblMailLink->text()); }
