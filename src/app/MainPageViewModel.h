#pragma once

#include "platform/Text.h"

#include <QObject>

namespace ViewModels {

// The shell's header title and menu selection, which the content pages set when they
// are shown. Each assignment notifies, also with an unchanged value.
class MainPageViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Title READ titleText WRITE setTitleText NOTIFY TitleChanged)
    Q_PROPERTY(int Num READ Num WRITE setNum NOTIFY NumChanged)

public:
    using QObject::QObject;

    const platform::OptionalText& Title() const { return title; }
    void setTitle(const platform::OptionalText& value);
    int Num() const { return num; }
    void setNum(int value);

    // Title := s, then Num := n.
    Q_INVOKABLE void GetSelected(int n, const QString& s);

signals:
    void PropertyChanged(const QString& name);
    void TitleChanged();
    void NumChanged();

private:
    QString titleText() const { return title.value_or(QString()); }
    void setTitleText(const QString& value) { setTitle(value); }

    platform::OptionalText title;
    int num = 0;
};

} // namespace ViewModels
