#pragma once

#include "Visibility.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <optional>

namespace platform {

// The state of the named elements of a page or control. The C++ side owns these and its
// handlers change them; the QML view binds its items to them and writes user changes
// (text typed, index selected) back. Every setter notifies, also with an equal value,
// except where an element ignores equal values (noted at the member).
class UIElement : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ isVisible NOTIFY VisibilityChanged)
    Q_PROPERTY(double opacity READ Opacity WRITE setOpacity NOTIFY OpacityChanged)
    Q_PROPERTY(bool enabled READ IsEnabled WRITE setIsEnabled NOTIFY IsEnabledChanged)

public:
    explicit UIElement(QObject* parent = nullptr) : QObject(parent) {}

    platform::Visibility Visibility() const { return m_visibility; }
    void setVisibility(platform::Visibility value) {
        m_visibility = value;
        emit VisibilityChanged();
    }
    bool isVisible() const { return m_visibility == Visibility::Visible; }

    double Opacity() const { return m_opacity; }
    void setOpacity(double value) {
        m_opacity = value;
        emit OpacityChanged();
    }

    bool IsEnabled() const { return m_enabled; }
    void setIsEnabled(bool value) {
        m_enabled = value;
        emit IsEnabledChanged();
    }

signals:
    void VisibilityChanged();
    void OpacityChanged();
    void IsEnabledChanged();

private:
    platform::Visibility m_visibility = Visibility::Visible;
    double m_opacity = 1.0;
    bool m_enabled = true;
};

// A text block or text box. Setting an equal text changes nothing (as an element does),
// so a two-way exchange with a view-model stops there.
class TextBlock : public UIElement {
    Q_OBJECT
    Q_PROPERTY(QString text READ Text WRITE setText NOTIFY TextChanged)

public:
    using UIElement::UIElement;
    QString Text() const { return m_text; }
    void setText(const QString& value) {
        if (value == m_text)
            return;
        m_text = value;
        emit TextChanged();
    }

signals:
    void TextChanged();

private:
    QString m_text;
};

class ProgressRing : public UIElement {
    Q_OBJECT
    Q_PROPERTY(bool active READ IsActive WRITE setIsActive NOTIFY IsActiveChanged)

public:
    using UIElement::UIElement;
    bool IsActive() const { return m_active; }
    void setIsActive(bool value) {
        m_active = value;
        emit IsActiveChanged();
    }

signals:
    void IsActiveChanged();

private:
    bool m_active = false;
};

class ToggleButton : public UIElement {
    Q_OBJECT
    Q_PROPERTY(bool checked READ IsChecked WRITE setIsChecked NOTIFY IsCheckedChanged)

public:
    using UIElement::UIElement;
    bool IsChecked() const { return m_checked; }
    void setIsChecked(bool value) {
        m_checked = value;
        emit IsCheckedChanged();
    }

signals:
    void IsCheckedChanged();

private:
    bool m_checked = false;
};

// A list's selection. An equal index changes nothing (as an element does).
class ListViewState : public UIElement {
    Q_OBJECT
    Q_PROPERTY(int selectedIndex READ SelectedIndex WRITE setSelectedIndex NOTIFY SelectedIndexChanged)
    Q_PROPERTY(QVariant itemsSource READ ItemsSource NOTIFY ItemsSourceChanged)

public:
    using UIElement::UIElement;
    int SelectedIndex() const { return m_selected; }
    void setSelectedIndex(int value) {
        if (value == m_selected)
            return;
        m_selected = value;
        emit SelectedIndexChanged();
    }
    QVariant ItemsSource() const { return m_source; }
    void setItemsSource(const QVariant& value) {
        m_source = value;
        emit ItemsSourceChanged();
    }

signals:
    void SelectedIndexChanged();
    void ItemsSourceChanged();

private:
    int m_selected = -1;
    QVariant m_source;
};

class ImageState : public UIElement {
    Q_OBJECT
    Q_PROPERTY(QUrl source READ Source WRITE setSource NOTIFY SourceChanged)

public:
    using UIElement::UIElement;
    QUrl Source() const { return m_source; }
    void setSource(const QUrl& value) {
        m_source = value;
        emit SourceChanged();
    }

signals:
    void SourceChanged();

private:
    QUrl m_source;
};

class SplitViewState : public UIElement {
    Q_OBJECT
    Q_PROPERTY(bool paneOpen READ IsPaneOpen WRITE setIsPaneOpen NOTIFY IsPaneOpenChanged)

public:
    using UIElement::UIElement;
    bool IsPaneOpen() const { return m_open; }
    void setIsPaneOpen(bool value) {
        m_open = value;
        emit IsPaneOpenChanged();
    }

signals:
    void IsPaneOpenChanged();

private:
    bool m_open = false;
};

// A password box. The view writes what is typed; the password is readable from C++
// only, never from a view, and nothing of it is logged.
class PasswordBox : public UIElement {
    Q_OBJECT

public:
    using UIElement::UIElement;
    QString Password() const { return m_password; }
    Q_INVOKABLE void setPassword(const QString& value) { m_password = value; }

private:
    QString m_password;
};

// A framework element whose laid-out size the view reports (ActualWidth/ActualHeight);
// 0 until the view has laid it out.
class FrameworkElement : public UIElement {
    Q_OBJECT
    Q_PROPERTY(double actualWidth READ ActualWidth WRITE setActualWidth NOTIFY ActualWidthChanged)
    Q_PROPERTY(double actualHeight READ ActualHeight WRITE setActualHeight NOTIFY ActualHeightChanged)

public:
    using UIElement::UIElement;
    double ActualWidth() const { return m_width; }
    void setActualWidth(double value) {
        m_width = value;
        emit ActualWidthChanged();
    }
    double ActualHeight() const { return m_height; }
    void setActualHeight(double value) {
        m_height = value;
        emit ActualHeightChanged();
    }

signals:
    void ActualWidthChanged();
    void ActualHeightChanged();

private:
    double m_width = 0;
    double m_height = 0;
};

// A double animation of a storyboard: its target value (To, possibly without a value)
// and its duration. The view animates towards `to` when the storyboard that holds it
// begins; without a value it moves nothing.
class DoubleAnimation : public QObject {
    Q_OBJECT
    Q_PROPERTY(double to READ toValue NOTIFY ToChanged)
    Q_PROPERTY(bool hasTo READ hasTo NOTIFY ToChanged)
    Q_PROPERTY(int duration READ Duration NOTIFY DurationChanged)

public:
    using QObject::QObject;
    const std::optional<double>& To() const { return m_to; }
    void setTo(std::optional<double> value) {
        m_to = value;
        emit ToChanged();
    }
    bool hasTo() const { return m_to.has_value(); }
    // In milliseconds.
    int Duration() const { return m_duration; }
    void setDuration(int ms) {
        m_duration = ms;
        emit DurationChanged();
    }

signals:
    void ToChanged();
    void DurationChanged();

private:
    double toValue() const { return m_to.value_or(0.0); }

    std::optional<double> m_to;
    int m_duration = 0;
};

} // namespace platform
