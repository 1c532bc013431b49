#pragma once
// The tags of one recording. Each text is written only when it is not empty, the track only
// when it is above 0; the organisation and genre are always the program's own. In FLAC files
// they are Vorbis comments: ARTIST, ALBUMARTIST, TITLE, ALBUM, TRACKNUMBER, TRACKTOTAL, DATE,
// COMMENT, ORGANIZATION and GENRE.
#include <QList>
#include <QPair>
#include <QString>

struct AudioMetadata {
    QString artist;      // the operator
    QString albumArtist; // the station ("N2QXZ@W1AW" when the station is a host's)
    QString title;
    QString album;       // the contest
    int trackNumber = 0; // 0: none
    int totalTracks = 0; // 0: none
    QString year;
    QString comments;

    static inline const QString kOrganization = QStringLiteral("QuorvelLogger");
    static inline const QString kGenre = QStringLiteral("Ham Radio");

    // The Vorbis comments of these tags, in this order.
    QList<QPair<QString, QString>> vorbisComments() const
    {
        QList<QPair<QString, QString>> out;
        auto add = [&out](const char* key, const QString& value) {
            if (!value.isEmpty())
                out.append({QString::fromLatin1(key), value});
        };
        add("ARTIST", artist);
        add("ALBUMARTIST", albumArtist);
        add("TITLE", title);
        add("ALBUM", album);
        if (trackNumber > 0) {
            add("TRACKNUMBER", QString::number(trackNumber & 0xff));
            if (totalTracks > 0)
                add("TRACKTOTAL", QString::number(totalTracks & 0xff));
        }
        add("DATE", year);
        add("COMMENT", comments);
        add("ORGANIZATION", kOrganization);
        add("GENRE", kGenre);
        return out;
    }
};
