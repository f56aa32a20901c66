import QtQuick
import Zandole

// Shows the view of a frame's page. A page's view item is made once and kept while the
// page lives, so a cached page that is shown again comes back with its live state
// (list, scroll position, selection); the item goes when its page is released. A view
// that cannot be made ends the application, as a page that cannot be made does.
//
// The view of a page made ahead of its navigation (the frame's preparedPage) is built
// hidden in the background, in the slices the window's incubation controller gives, so
// that the page shown meanwhile keeps its frames; when the page is shown, its view is
// finished at once if it is not ready yet.
Item {
    id: root
    property var frame: null
    property var _entries: []
    readonly property var shownPage: frame && frame.content ? frame.content.displayedPage : null
    readonly property var preparedPage: frame ? frame.preparedPage : null

    function entryFor(page) {
        for (let i = 0; i < _entries.length; ++i)
            if (_entries[i].page === page)
                return _entries[i]
        return null
    }

    function addEntry(page, item) {
        const entry = { page: page, item: item, incubator: null, onReleased: () => root.release(page) }
        page.released.connect(entry.onReleased)
        _entries = _entries.concat([entry])
        return entry
    }

    function release(page) {
        const entry = entryFor(page)
        if (!entry)
            return
        _entries = _entries.filter(e => e !== entry)
        page.released.disconnect(entry.onReleased)
        if (entry.incubator && entry.incubator.status === Component.Loading)
            entry.incubator.forceCompletion()
        const item = entry.item || (entry.incubator ? entry.incubator.object : null)
        if (item)
            item.destroy()
    }

    function properties(page, visible) {
        return { page: page, visible: visible, width: Qt.binding(() => root.width),
                 height: Qt.binding(() => root.height) }
    }

    // Builds the view of a page that is not shown yet, without holding up the loop.
    function prepare(page) {
        if (!page || entryFor(page) || page.viewSource.toString() === "")
            return
        const entry = addEntry(page, null)
        const component = Qt.createComponent(page.viewSource, Component.Asynchronous)
        const incubate = () => {
            if (component.status === Component.Loading)
                return
            component.statusChanged.disconnect(incubate)
            // Shown or released meanwhile, or the view does not load: show() deals with it.
            if (entry.item || entryFor(page) !== entry || component.status !== Component.Ready)
                return
            entry.incubator = component.incubateObject(root, properties(page, false), Qt.Asynchronous)
        }
        if (component.status === Component.Loading)
            component.statusChanged.connect(incubate)
        else
            incubate()
    }

    // The view of `page` at once: the prepared one finished, or a new one.
    function finish(entry) {
        if (entry.incubator) {
            if (entry.incubator.status === Component.Loading)
                entry.incubator.forceCompletion()
            entry.item = entry.incubator.object
            entry.incubator = null
            if (entry.item)
                return
        }
        const component = Qt.createComponent(entry.page.viewSource)
        entry.item = component.status === Component.Ready ? component.createObject(root, properties(entry.page, true))
                                                          : null
        if (!entry.item)
            App.ViewLoadFailed(entry.page, component.errorString())
    }

    function show(page) {
        for (const entry of _entries)
            if (entry.item)
                entry.item.visible = entry.page === page
        if (!page || page.viewSource.toString() === "")
            return
        const entry = entryFor(page) || addEntry(page, null)
        if (!entry.item)
            finish(entry)
        if (entry.item)
            entry.item.visible = true
    }

    onShownPageChanged: show(shownPage)
    onPreparedPageChanged: prepare(preparedPage)
    Component.onCompleted: {
        show(shownPage)
        prepare(preparedPage)
    }
    // A page can outlive this view (the shell's cached pages after a sign-out): its
    // release must not reach a view that is gone.
    Component.onDestruction: {
        for (const entry of _entries)
            if (entry.page)
                entry.page.released.disconnect(entry.onReleased)
    }
}
