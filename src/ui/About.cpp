#include "ui/About.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "diverse/widgets/Dialogs.h"
#include "diverse/widgets/Named.h"
#include "ui/MainWindow.h"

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
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) OnClick_();
  }

 private:
  std::function<void()> OnClick_;
};

}  // namespace

TfrmAbout::TfrmAbout(TfrmMain* owner) : QDialog(owner), Owner_(owner) {
  setObjectName("frmAbout");
  setFixedSize(222, 154);
  btnOk = Named(new QPushButton(Owner_->GetText("ButtonOK"), this), "btnOk", {75, 123, 75, 25});
  btnOk->setDefault(true);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  setWindowTitle("About Quillmere");
  lblProgName = Named(new QLabel("Quillmere", this), "lblProgName", {8, 8, 200, 16});
  QFont bold = lblProgName->font();
  bold.setBold(true);
  bold.setPixelSize(13);
  lblProgName->setFont(bold);
  lblVer = Named(new QLabel(this), "lblVer", {8, 24, 206, 56});
  lblVer->setText(QStringLiteral("Version " QUILLMERE_VERSION "\r\n"
                                 "Finds identical files\r\n"
                                 "and frees disk space.\r\n"
                                 "(c) Harlowick Soft"));
  Label1 = Named(new QLabel("Home page:", this), "Label1", {8, 84, 60, 14});
  lblSiteLink = Named(new TLinkLabel(kHomePage, this, [this] { lblSiteLinkClick(); }),
                      "lblSiteLink", {70, 83, 150, 14});
  Label3 = Named(new QLabel("Support:", this), "Label3", {8, 100, 60, 14});
  lblMailLink = Named(new TLinkLabel(kSupport, this, [this] { lblMailLinkClick(); }),
                      "lblMailLink", {70, 99, 150, 14});
}

void TfrmAbout::lblSiteLinkClick() { Owner_->Dialogs().OpenUrl(lblSiteLink->text()); }

void TfrmAbout::lblMailLinkClick() {
  Owner_->Dialogs().OpenUrl("mailto:" + lblMailLink->text());
}
