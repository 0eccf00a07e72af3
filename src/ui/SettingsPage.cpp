#include "ui/SettingsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <tuple>

#include "diverse/Diverse.h"
#include "diverse/widgets/Controls.h"
#include "diverse/widgets/WindowServices.h"
#include "settings/SettingsStore.h"
#include "ui/PlatformWidgets.h"

TSettingsPage::TSettingsPage(TWindowServices& services, QWidget* parent)
    : QWidget(parent), S_(services) {
  setObjectName("tbsSetting");
  lblLanguage = Make<QLabel>(this, "lblLanguage");
  cmbLanguage = Make<QComboBox>(this, "cmbLanguage");
  lblLanguage->setBuddy(cmbLanguage);
  // Wide enough for a language's name before any is listed.
  cmbLanguage->setMinimumContentsLength(16);
  cmbLanguage->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  lblTranslator = Make<QLabel>(this, "lblTranslator");
  cbxLoadLastUseParams = Make<QCheckBox>(this, "cbxLoadLastUseParams");
  cbxDeleteReadOnlyWhat = Make<QCheckBox>(this, "cbxDeleteReadOnlyWhat");
  cbxDeletePermanently = Make<QCheckBox>(this, "cbxDeletePermanently");
  cbxAskBeforeRun = Make<QCheckBox>(this, "cbxAskBeforeRun");
  LanguageCombo_ = std::make_unique<TLanguageComboAdapter>(cmbLanguage);

  auto* column = new QVBoxLayout(this);
  auto* language = new QGridLayout;
  language->addWidget(lblLanguage, 0, 0);
  language->addWidget(cmbLanguage, 1, 0);
  language->addWidget(lblTranslator, 1, 1);
  language->setColumnStretch(1, 1);
  column->addLayout(language);
  column->addWidget(cbxLoadLastUseParams);
  column->addWidget(cbxDeleteReadOnlyWhat);
  // The safety net.
  column->addWidget(cbxDeletePermanently);
  column->addWidget(cbxAskBeforeRun);
  column->addStretch(1);

  connect(cmbLanguage, &QComboBox::activated, this, Guarded(S_, [this](int index) {
            if (LanguagePicked) LanguagePicked(index);
          }));
  connect(cbxLoadLastUseParams, &QCheckBox::toggled, this,
          Guarded(S_, [](bool on) { RegWriteBool("LoadLastUseParams", on); }));
  connect(cbxDeleteReadOnlyWhat, &QCheckBox::toggled, this,
          Guarded(S_, [](bool on) { RegWriteBool("DeleteReadOnlyWhat", on); }));
  connect(cbxDeletePermanently, &QCheckBox::toggled, this,
          Guarded(S_, [](bool on) { RegWriteBool("DeletePermanently", on); }));
  connect(cbxAskBeforeRun, &QCheckBox::toggled, this,
          Guarded(S_, [](bool on) { RegWriteBool("AskBeforeRun", on); }));
}

TSettingsPage::~TSettingsPage() = default;

void TSettingsPage::ApplyLanguage() {
  lblLanguage->setText(S_.GetText("LabelLang"));
  lblTranslator->setText(TranslatorCredit());
  cbxLoadLastUseParams->setText(S_.GetText("LoadLastUseParams"));
  cbxDeleteReadOnlyWhat->setText(S_.GetText("DeleteReadOnlyWhat"));
  cbxDeletePermanently->setText(S_.GetText("DeletePermanently"));
  cbxAskBeforeRun->setText(S_.GetText("AskBeforeRun"));
}

// The language's own thanks ("TranslatorThanks", the translator in its
// "%s"), or "thank " and the translator for a language without it.
QString TSettingsPage::TranslatorCredit() const {
  const QString translator = S_.GetText("Translator");
  const QString thanks = S_.GetText("TranslatorThanks");
  if (!TWindowServices::IsMissing(thanks)) {
    try {
      return FormatMessage1(thanks, translator);
    } catch (const EFormatError&) {
    }
  }
  return "thank " + translator;
}

void TSettingsPage::LoadOptions() {
  cbxLoadLastUseParams->setChecked(RegReadBool("LoadLastUseParams", true));
  cbxDeleteReadOnlyWhat->setChecked(RegReadBool("DeleteReadOnlyWhat", true));
  // A value of the wrong kind here is reported without stopping the
  // start-up; the box keeps the safe choice.
  for (auto [box, name, fallback] : {std::tuple{cbxDeletePermanently, "DeletePermanently", false},
                                     std::tuple{cbxAskBeforeRun, "AskBeforeRun", true}}) {
    try {
      box->setChecked(RegReadBool(name, fallback));
    } catch (const ESettingsError& e) {
      box->setChecked(fallback);
      S_.ReportFailure(e);
    }
  }
}
