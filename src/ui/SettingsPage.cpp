#include "ui/SettingsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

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
  column->addStretch(1);

  connect(cmbLanguage, &QComboBox::activated, this, Guarded(S_, [this](int index) {
            if (LanguagePicked) LanguagePicked(index);
          }));
  connect(cbxLoadLastUseParams, &QCheckBox::toggled, this,
          Guarded(S_, [](bool on) { RegWriteBool("LoadLastUseParams", on); }));
  connect(cbxDeleteReadOnlyWhat, &QCheckBox::toggled, this,
          Guarded(S_, [](bool on) { RegWriteBool("DeleteReadOnlyWhat", on); }));
}

TSettingsPage::~TSettingsPage() = default;

void TSettingsPage::ApplyLanguage() {
  lblLanguage->setText(S_.GetText("LabelLang"));
  lblTranslator->setText(TranslatorCredit());
  cbxLoadLastUseParams->setText(S_.GetText("LoadLastUseParams"));
  cbxDeleteReadOnlyWhat->setText(S_.GetText("DeleteReadOnlyWhat"));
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
}
