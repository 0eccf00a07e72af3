// Shortcut letters are compared as Qt binds them, Alt and the letter's upper
// case: Turkish dotless ı and dotted i are then one key, and a capital dotted
// İ, which no key types with Alt alone, is never given as a shortcut.
#include "diverse/widgets/Mnemonics.h"

#include <QKeySequence>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

TEST(Mnemonics, AreTheKeysQtBindsTheLettersTo) {
  for (const char* text : {"&Sil", "İpt&al", "&ılık", "&Ilık", "&iptal", "&İptal", "&öffnen", "&Удалить", "a&&b&c"}) {
    SCOPED_TRACE(text);
    const QChar letter = MnemonicOf(U(text));
    EXPECT_EQ(QKeyCombination(Qt::AltModifier, Qt::Key(letter.unicode())).toCombined(),
              QKeySequence::mnemonic(U(text))[0].toCombined());
  }
  const struct {
    const char* A;
    const char* B;
    bool OneKey;
  } pairs[] = {
      {"&ılık", "&iptal", true},  {"&Ilık", "&ilk", true},   {"&öffnen", "&Öl", true},
      {"&удалить", "&Уже", true}, {"&İptal", "&iptal", false}, {"&Sil", "&şu", false},
  };
  for (const auto& p : pairs)
    EXPECT_EQ(MnemonicOf(U(p.A)) == MnemonicOf(U(p.B)), p.OneKey) << p.A << " " << p.B;
}

TEST(Mnemonics, AreLettersAKeyTypesWithAlt) {
  for (const char* text : {"&ılık", "&iptal", "&Öffnen", "&Удалить", "&ß"})
    EXPECT_TRUE(MnemonicTypable(MnemonicOf(U(text)))) << text;
  EXPECT_FALSE(MnemonicTypable(MnemonicOf(U("&İptal"))));
}

// Captions before and after the missing letters are given.
TEST(Mnemonics, MissingOnesAreTypableAndShareNoKey) {
  const std::vector<std::pair<std::vector<const char*>, std::vector<const char*>>> cases = {
      {{"&ılık", "ilk"}, {"&ılık", "i&lk"}},
      {{"&Iğdır", "ırmak"}, {"&Iğdır", "ı&rmak"}},
      {{"İptal"}, {"İ&ptal"}},
      {{"&Kapat", "kaldır"}, {"&Kapat", "k&aldır"}},
  };
  for (const auto& [before, after] : cases) {
    QWidget window;
    std::vector<QPushButton*> buttons;
    for (const char* caption : before) buttons.push_back(new QPushButton(U(caption), &window));
    AddMissingMnemonics(&window);
    for (size_t i = 0; i < buttons.size(); ++i) EXPECT_EQ(buttons[i]->text(), U(after[i])) << before[i];
  }
}

}  // namespace
