/*
 * Stores each value before emitting its own signal and then PropertyChanged, so a handler of
 * either signal already reads the new value.
 */
#include "MainPageViewModel.h"

namespace ViewModels {

void MainPageViewModel::setTitle(const platform::OptionalText& value) {
    title = value;
    emit TitleChanged();
    emit PropertyChanged(QStringLiteral("Title"));
}

void MainPageViewModel::setNum(int value) {
    num = value;
    emit NumChanged();
    emit PropertyChanged(QStringLiteral("Num"));
}

void MainPageViewModel::GetSelected(int n, const QString& s) {
    setTitle(s);
    setNum(n);
}

} // namespace ViewModels
