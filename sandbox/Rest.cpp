// The REST methods: GET /method/<name>.xml with an access token, XML replies.
#include "SandboxPrivate.h"
#include "Xml.h"

#include <functional>

namespace sandbox {
namespace {

using xml::Add;
using xml::List;

// Sends errors and results alike with HTTP status 200, so a client has to look at the root
// element, "error" or "response", to tell them apart.
Reply xmlReply(const xml::Document& doc) {
    return Reply{200, doc.bytes(), "text/xml; charset=utf-8", {}};
}

// The service's error document; the request's parameters are echoed, the token never.
Reply errorReply(int code, const QString& message, const QString& method, const Params& params) {
    xml::Document doc("error");
    Add(doc.root(), "error_code", QString::number(code));
    Add(doc.root(), "error_msg", message);
    // The method name travels in the URL path and not in the query, so it is added by hand as the
    // first echoed parameter. The query's own pairs follow in the order they arrived, repeats
    // included.
    pugi::xml_node echoed = List(doc.root(), "request_params");
    pugi::xml_node first = echoed.append_child("param");
    Add(first, "key", "method");
    Add(first, "value", method);
    for (const auto& [key, value] : params.pairs()) {
        if (key == "access_token")
            continue;
        pugi::xml_node param = echoed.append_child("param");
        Add(param, "key", key);
        Add(param, "value", value);
    }
    return xmlReply(doc);
}

// Shared by the audio methods and by post attachments, so a track looks the same wherever it
// appears. The "album" element is left out when the track has no album, instead of being sent
// empty.
void addAudio(pugi::xml_node parent, const Track& t) {
    pugi::xml_node audio = parent.append_child("audio");
    Add(audio, "aid", t.aid);
    Add(audio, "owner_id", t.ownerId);
    Add(audio, "artist", t.artist);
    Add(audio, "title", t.title);
    Add(audio, "duration", QString::number(t.duration));
    Add(audio, "url", t.url);
    if (!t.albumId.isEmpty())
        Add(audio, "album", t.albumId);
}

// An absent or empty "fields" gives an empty list, and "domain,,nickname" gives two names. Names
// are not trimmed, so " domain" with a leading space will match nothing in addUser().
QStringList fieldList(const Params& params) {
    return params.text("fields").split(',', Qt::SkipEmptyParts);
}

// The uid and both names are sent unconditionally; the rest appears in the order the caller asked
// for it, and unknown field names are skipped without an error.
void addUser(pugi::xml_node parent, const Person& p, const Catalogue& c,
             const QStringList& fields) {
    pugi::xml_node user = parent.append_child("user");
    Add(user, "uid", p.uid);
    Add(user, "first_name", p.firstName);
    Add(user, "last_name", p.lastName);
    for (const QString& field : fields) {
        // For the photo fields the size is read from the name itself: "photo_200".mid(6) is "200",
        // which asks the catalogue for the 200 pixel picture. Another size needs its name added to
        // the test here.
        if (field == "nickname")
            Add(user, "nickname", QString());
        else if (field == "domain")
            Add(user, "domain", "id" + p.uid);
        else if (field == "photo_100" || field == "photo_200")
            Add(user, field.toUtf8().constData(), c.photo("u" + p.uid, field.mid(6).toInt()));
    }
}

// Three picture sizes go out regardless of `fields`; photo_200 repeats the photo_big address and
// is sent on request only. addAuthors() passes an empty list and so gets the basic set.
void addGroup(pugi::xml_node parent, const Community& g, const Catalogue& c,
              const QStringList& fields) {
    pugi::xml_node group = parent.append_child("group");
    Add(group, "gid", g.gid);
    Add(group, "name", g.name);
    Add(group, "screen_name", "club" + g.gid);
    Add(group, "is_closed", "0");
    Add(group, "type", "page");
    Add(group, "photo", c.photo("g" + g.gid, 50));
    Add(group, "photo_medium", c.photo("g" + g.gid, 100));
    Add(group, "photo_big", c.photo("g" + g.gid, 200));
    if (fields.contains("photo_200"))
        Add(group, "photo_200", c.photo("g" + g.gid, 200));
}

// The authors of `posts` and of what they share, for the "profiles" and "groups" lists.
void addAuthors(pugi::xml_node root, const QList<const Post*>& posts, const Catalogue& c) {
    QStringList uids, gids;
    // A std::function, because the lambda has to call itself to follow a chain of reposts.
    std::function<void(const Post&)> collect = [&](const Post& p) {
        // Both the author and the owner of the wall are needed, as they differ when someone writes
        // on another wall. An id with a leading minus is a community: fromId "100" with wallOwner
        // "-7" puts "100" in uids and "7" in gids.
        for (const QString& id : {p.fromId, p.wallOwner}) {
            QStringList& ids = id.startsWith('-') ? gids : uids;
            const QString plain = id.startsWith('-') ? id.mid(1) : id;
            // Keeps each id once, in order of first appearance, so an author of several posts is
            // listed a single time.
            if (!ids.contains(plain))
                ids.append(plain);
        }
        if (p.repost)
            collect(*p.repost);
    };
    for (const Post* p : posts)
        collect(*p);
    pugi::xml_node profiles = List(root, "profiles");
    for (const QString& uid : uids) {
        // Ids the catalogue doesn't know are passed over, so a reply may name an author who has no
        // entry in these lists.
        if (const Person* person = c.person(uid)) {
            pugi::xml_node user = profiles.append_child("user");
            Add(user, "uid", person->uid);
            Add(user, "first_name", person->firstName);
            Add(user, "last_name", person->lastName);
            Add(user, "screen_name", "id" + person->uid);
            Add(user, "photo", c.photo("u" + person->uid, 50));
        }
    }
    pugi::xml_node groups = List(root, "groups");
    for (const QString& gid : gids) {
        if (const Community* g = c.community(gid))
            addGroup(groups, *g, c, {});
    }
}

// The body shared by a post and a news item, after their own leading children.
void addPostBody(pugi::xml_node node, const Post& p, const Catalogue& c) {
    Add(node, "text", p.text);
    // Posts without audio get no "attachments" element at all. A key that finds no track is
    // dropped and the others are still sent.
    if (!p.audio.isEmpty()) {
        pugi::xml_node attachments = List(node, "attachments");
        for (const QString& key : p.audio) {
            if (const Track* t = c.track(key)) {
                pugi::xml_node attachment = attachments.append_child("attachment");
                Add(attachment, "type", "audio");
                addAudio(attachment, *t);
            }
        }
    }
    if (p.repost) {
        pugi::xml_node history = List(node, "copy_history");
        pugi::xml_node shared = history.append_child("post");
        // The shared post names its wall "owner_id", whereas addPost() uses "to_id" for the same
        // value, so the two blocks can't simply be merged.
        Add(shared, "id", p.repost->id);
        Add(shared, "owner_id", p.repost->wallOwner);
        Add(shared, "from_id", p.repost->fromId);
        Add(shared, "date", QString::number(p.repost->date));
        Add(shared, "post_type", "post");
        // Recursion nests the history: when the shared post is itself a repost, it gets its own
        // "copy_history" inside this one. It ends at the first post without a repost.
        addPostBody(shared, *p.repost, c);
    }
    pugi::xml_node likes = node.append_child("likes");
    // A made-up count from 0 to 39, derived from the post's key so that the same post shows the
    // same number in each reply.
    Add(likes, "count", QString::number(qHash(p.key()) % 40));
}

void addPost(pugi::xml_node parent, const Post& p, const Catalogue& c) {
    pugi::xml_node post = parent.append_child("post");
    Add(post, "id", p.id);
    Add(post, "from_id", p.fromId);
    Add(post, "to_id", p.wallOwner);
    Add(post, "date", QString::number(p.date));
    Add(post, "post_type", p.repost ? "copy" : "post");
    addPostBody(post, p, c);
}

// Carries the same data as addPost() under the names a news feed uses: the author is "source_id"
// and the post's id is "post_id". The wall owner isn't sent here, though addAuthors() still lists
// it.
void addNewsItem(pugi::xml_node parent, const Post& p, const Catalogue& c) {
    pugi::xml_node item = parent.append_child("item");
    Add(item, "type", "post");
    Add(item, "source_id", p.fromId);
    Add(item, "date", QString::number(p.date));
    Add(item, "post_id", p.id);
    Add(item, "post_type", p.repost ? "copy" : "post");
    addPostBody(item, p, c);
}

// Text that is no number, or a negative one such as "-5", gives the fallback. Zero is accepted and
// yields an empty list.
int countParam(const Params& params, int fallback) {
    bool ok = false;
    const int n = params.text("count").toInt(&ok);
    return ok && n >= 0 ? n : fallback;
}

} // namespace

Reply Sandbox::Private::rest(const QString& method, const Params& params) {
    const Catalogue& c = *catalogue;
    // Builds a separate document, so a branch may fail after it has started filling `doc`; the
    // partial result is simply discarded.
    const auto error = [&](int code, const QString& message) {
        return errorReply(code, message, method, params);
    };
    // Runs before the method name is looked at, so an unknown method with a wrong token gets error
    // 5 and not error 3. An empty accessToken refuses every request.
    if (params.text("access_token") != accessToken || accessToken.isEmpty())
        return error(5, "User authorization failed: invalid access_token.");
    const auto missing = [&] {
        return error(100, "One of the parameters specified was missing or invalid");
    };
    // Defaults to the signed-in user only when owner_id is absent. Methods that change the list
    // therefore test has("owner_id") themselves, since `owner` no longer shows whether it was
    // sent.
    const QString owner = params.value("owner_id").value_or(c.userId);
    xml::Document doc("response");
    pugi::xml_node root = doc.root();

    if (method == "users.get") {
        const QStringList ids = params.text("user_ids").split(',', Qt::SkipEmptyParts);
        root.append_attribute("list") = "true";
        // Unknown ids are skipped as long as one is found: asking for a known and an unknown id
        // returns one user, and error 113 is sent only when nothing matched. No ids at all means
        // the signed-in user.
        bool any = false;
        for (const QString& id : ids.isEmpty() ? QStringList{c.userId} : ids) {
            if (const Person* p = c.person(id.trimmed())) {
                addUser(root, *p, c, fieldList(params));
                any = true;
            }
        }
        if (!any)
            return error(113, "Invalid user id");
        return xmlReply(doc);
    }

    if (method == "audio.get") {
        if (!c.knowsOwner(owner))
            return error(201, "Access denied");
        QList<Track> tracks;
        // The user's own list changes through audio.add, audio.delete and audio.restore, so it is
        // read from `own` and not from the catalogue. It is copied under the lock, which leaves
        // the XML to be built without holding it.
        if (owner == c.userId) {
            std::lock_guard lock(mutex);
            tracks = own;
        } else {
            for (const Track& t : c.tracks) {
                if (t.ownerId == owner)
                    tracks.append(t);
            }
        }
        const QString album = params.text("album_id");
        root.append_attribute("list") = "true";
        if (params.text("need_user") == "1" && !owner.startsWith('-')) {
            const Person* p = c.person(owner);
            pugi::xml_node user = root.append_child("user");
            Add(user, "id", p->uid);
            Add(user, "photo", c.photo("u" + p->uid, 50));
            Add(user, "name", p->firstName + ' ' + p->lastName);
        }
        for (const Track& t : tracks) {
            // An empty album_id means no filter. Tracks copied by audio.add have no album, so they
            // show up only in the unfiltered list.
            if (album.isEmpty() || t.albumId == album)
                addAudio(root, t);
        }
        return xmlReply(doc);
    }

    if (method == "audio.getAlbums") {
        if (!c.knowsOwner(owner))
            return error(201, "Access denied");
        QList<AlbumEntry> albums;
        for (const AlbumEntry& a : c.albums) {
            if (a.ownerId == owner)
                albums.append(a);
        }
        // Cut before counting, so "count" is the number of albums in this reply, not the number
        // the owner has.
        albums = albums.mid(0, countParam(params, 50));
        root.append_attribute("list") = "true";
        Add(root, "count", QString::number(albums.size()));
        for (const AlbumEntry& a : albums) {
            pugi::xml_node album = root.append_child("album");
            Add(album, "album_id", a.albumId);
            Add(album, "owner_id", a.ownerId);
            Add(album, "title", a.title);
        }
        return xmlReply(doc);
    }

    if (method == "audio.search") {
        if (!params.has("q"))
            return missing();
        const QString q = params.text("q").trimmed();
        // Pointers into the catalogue's own list, which this method does not change. Tracks added
        // by audio.add live in `own` and are not searched.
        QList<const Track*> found;
        for (const Track& t : c.tracks) {
            // The joined form lets a query span both parts, such as the end of an artist's name, "
            // - " and the start of a title.
            const QString both = t.artist + " - " + t.title;
            // Without the isEmpty() test a blank query would match every track, because each
            // string contains the empty one.
            if (!q.isEmpty() && (both.contains(q, Qt::CaseInsensitive) ||
                                 t.artist.contains(q, Qt::CaseInsensitive) ||
                                 t.title.contains(q, Qt::CaseInsensitive)))
                found.append(&t);
        }
        found = found.mid(0, countParam(params, 30));
        root.append_attribute("list") = "true";
        Add(root, "count", QString::number(found.size()));
        for (const Track* t : found)
            addAudio(root, *t);
        return xmlReply(doc);
    }

    if (method == "audio.getPopular" || method == "audio.getRecommendations") {
        const QStringList& keys = method == "audio.getPopular" ? c.popular : c.recommended;
        root.append_attribute("list") = "true";
        // The limit applies to keys before they are looked up, so a key without a track makes the
        // reply shorter instead of being replaced by the next one.
        for (const QString& key : keys.mid(0, countParam(params, 100))) {
            if (const Track* t = c.track(key))
                addAudio(root, *t);
        }
        return xmlReply(doc);
    }

    if (method == "friends.get") {
        root.append_attribute("list") = "true";
        // Each id in friendIds must belong to a person in the catalogue, as the result of the
        // lookup is dereferenced directly.
        for (const QString& uid : c.friendIds)
            addUser(root, *c.person(uid), c, fieldList(params));
        return xmlReply(doc);
    }

    if (method == "groups.get") {
        root.append_attribute("list") = "true";
        // The extended form sends a count and full group elements; the plain form sends bare gid
        // elements and no count.
        if (params.text("extended") == "1") {
            Add(root, "count", QString::number(c.groups.size()));
            for (const Community& g : c.groups)
                addGroup(root, g, c, fieldList(params));
        } else {
            for (const Community& g : c.groups)
                Add(root, "gid", g.gid);
        }
        return xmlReply(doc);
    }

    // These three differ in where the posts come from and in the shape of the reply; limiting and
    // writing the posts is shared.
    if (method == "wall.get" || method == "fave.getPosts" || method == "newsfeed.get") {
        QList<const Post*> posts;
        if (method == "wall.get") {
            if (!c.knowsOwner(owner))
                return error(15, "Access denied");
            for (const Post& p : c.posts) {
                if (p.wallOwner == owner)
                    posts.append(&p);
            }
        } else {
            // Each key in `news` and `bookmarks` must name an existing post, because the pointers
            // are dereferenced below.
            for (const QString& key : method == "newsfeed.get" ? c.news : c.bookmarks)
                posts.append(c.post(key));
        }
        // Done before any output, so the counts, new_offset and the author lists all describe the
        // shortened list.
        posts = posts.mid(0, countParam(params, method == "fave.getPosts" ? 50 : 20));
        const bool extended = params.text("extended") == "1";
        if (method == "newsfeed.get") {
            pugi::xml_node items = List(root, "items");
            for (const Post* p : posts)
                addNewsItem(items, *p, c);
            addAuthors(root, posts, c);
            // Equals the number of items just sent: 20 when the default limit cut a longer feed.
            Add(root, "new_offset", QString::number(posts.size()));
        } else if (extended) {
            // wall.get puts the count and the posts together inside "wall", while fave.getPosts
            // leaves the count in the root and moves on to "items" for the posts. The order
            // matters: `list` is redirected only after the count is written.
            pugi::xml_node list = method == "wall.get" ? root.append_child("wall") : root;
            Add(list, "count", QString::number(posts.size()));
            if (method == "fave.getPosts")
                list = List(root, "items");
            for (const Post* p : posts)
                addPost(list, *p, c);
            addAuthors(root, posts, c);
        } else {
            root.append_attribute("list") = "true";
            Add(root, "count", QString::number(posts.size()));
            for (const Post* p : posts)
                addPost(root, *p, c);
        }
        return xmlReply(doc);
    }

    if (method == "audio.add") {
        const QString aid = params.text("audio_id");
        // The owner must be given explicitly here, since falling back to the signed-in user would
        // look up the wrong track.
        if (aid.isEmpty() || !params.has("owner_id"))
            return missing();
        const QString key = Catalogue::Key(owner, aid);
        // Held to the end of the branch: `source` may point into `own`, and the new id and the
        // insertion must not mix with another request's.
        std::lock_guard lock(mutex);
        const Track* source = c.track(key);
        if (!source) {
            // Falls back to the user's list, so a track that exists only there, such as an earlier
            // copy, can be added again.
            for (const Track& t : own) {
                if (Catalogue::Key(t.ownerId, t.aid) == key)
                    source = &t;
            }
        }
        if (!source)
            return error(15, "Access denied");
        // Copied before prepend(), which may move the elements that `source` points to.
        Track copy = *source;
        // The copy gets a new id, the first after a reset being 5001, but keeps the source's url
        // and so plays the same file.
        copy.aid = QString::number(nextAid++);
        copy.ownerId = c.userId;
        copy.albumId.clear();
        own.prepend(copy);
        // The reply is the new id as bare text in the root, without a child element.
        root.append_child(pugi::node_pcdata).set_value(copy.aid.toUtf8().constData());
        return xmlReply(doc);
    }

    if (method == "audio.delete" || method == "audio.restore") {
        const QString aid = params.text("audio_id");
        if (aid.isEmpty() || !params.has("owner_id"))
            return missing();
        if (owner != c.userId)
            return error(15, "Access denied");
        std::lock_guard lock(mutex);
        if (method == "audio.delete") {
            for (qsizetype i = 0; i < own.size(); ++i) {
                if (own[i].aid == aid) {
                    // Remembers the position as well as the track, so that audio.restore can put
                    // it back where it was.
                    removed.append({own[i], i});
                    own.removeAt(i);
                    root.append_child(pugi::node_pcdata).set_value("1");
                    return xmlReply(doc);
                }
            }
            return error(15, "Access denied: audio not found");
        }
        // Goes from the newest deletion to the oldest.
        for (qsizetype i = removed.size() - 1; i >= 0; --i) {
            if (removed[i].track.aid == aid) {
                const Removed back = removed.takeAt(i);
                // The list may have shrunk since the deletion, so the index is capped at its end.
                // With A, B, C, deleting C (index 2) and then A leaves only B; restoring C inserts
                // at min(2, 1) = 1, giving B, C.
                own.insert(std::min(back.index, own.size()), back.track);
                addAudio(root, back.track);
                return xmlReply(doc);
            }
        }
        return error(15, "Access denied: audio was not deleted");
    }

    return error(3, "Unknown method passed");
}

} // namespace sandbox
