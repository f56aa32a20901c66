import QtQuick
import Zandole

// Shows the view of a frame's page. A page's view item is made once and kept while the
// page lives, so a cached page that is shown again comes back with its live state
// (list, scroll position, selection); the item goes when its page is released. A view
// that cannot be made ends the application, as a page that cannot be made does.
Item {
    id: root
    property var frame: null
    property var _entries: []
    readonly property var shownPage: frame && frame.content ? frame.content.displayedPage : null

    function entryFor(page) {
        for (let i = 0; i < _entries.length; ++i)
            if (_entries[i].page === page)
                return _entries[i]
        return null
    }

    function release(page) {
        const entry = entryFor(page)
        if (!entry)
            return
        _entries = _entries.filter(e => e !== entry)
        page.released.disconnect(entry.onReleased)
        entry.item.destroy()
    }

    function show(page) {
        for (const entry of _entries)
            entry.item.visible = entry.page === page
        if (!page || entryFor(page) || page.viewSource.toString() === "")
            return
        const component = Qt.createComponent(page.viewSource)
        const item = component.status === Component.Ready
            ? component.createObject(root, { page: page, width: Qt.binding(() => root.width),
                                             height: Qt.binding(() => root.height) })
            : null
        if (!item) {
            App.ViewLoadFailed(page, component.errorString())
            return
        }
        const onReleased = () => root.release(page)
        page.released.connect(onReleased)
        _entries = _entries.concat([{ page: page, item: item, onReleased: onReleased }])
    }

    onShownPageChanged: show(shownPage)
    Component.onCompleted: show(shownPage)
    // A page can outlive this view (the shell's cached pages after a sign-out): its
    // release must not reach a view that is gone.
    Component.onDestruction: {
        for (const entry of _entries)
            if (entry.page)
                entry.page.released.disconnect(entry.onReleased)
    }
}
