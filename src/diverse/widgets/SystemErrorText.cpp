#include "diverse/widgets/SystemErrorText.h"

#include "diverse/widgets/WindowServices.h"

TTextLookup LanguageText(const TWindowServices& services) {
  return [&services](const char* key) {
    const QString text = services.GetText(key);
    return TWindowServices::IsMissing(text) ? QString() : text;
  };
}

QString SystemErrorText(const TWindowServices& services, int error) {
  return ErrnoText(LanguageText(services), error);
}
