#pragma once
// The shapes of translated statements, remembered by the statement's skeleton: its text with
// each number (of up to nine digits before the point and ten after) standing for its count of
// digits before and after the point. The statements the
// program composes with numbers inside arithmetic ("update msrglist set qty=qty+1.25 ... where
// mid=2") need the translation, and differ from one line to the next only by those numbers: the
// translation of one of them, shaped, serves them all, the numbers put in the places where its
// shape lifted them.
//
// What is learnt is checked before it is trusted. A skeleton's first statement is translated and
// shaped; each of its numbers must be found among the shape's values exactly once by its value
// (a number the shape keeps in its text, or turns into anything else, leaves the skeleton to the
// translation for good; two numbers of one value teach nothing, the next statement tries again).
// A statement without numbers is its own skeleton: its one translation's shape serves it again.
// A statement whose number differs from the one learnt is translated again until that number has
// been seen to change with its value in the translation's shape, and the shape made from what was
// learnt must then be that translation's, else the skeleton is left to the translation. Strings
// stay in the skeleton as they are written: a statement of another text is another skeleton.
#include "SqliteShape.h"
#include "platform/db/tsql/Translator.h"
#include <QHash>

namespace sqlitedb {

class TranslatedShapes {
public:
    // The engine's prepared statement of a skeleton's shape, while its count of statements let
    // go (generation) is the one it was found at.
    struct Prepared {
        CachedStatement* stmt = nullptr;
        quint64 generation = 0;
    };
    // A statement's skeleton and numbers, as Find read them, for Learn.
    struct Numbers {
        QString key;
        QVector<ShapeValue> values;
        bool learn = false;   // Learn takes the statement's translation
        // Where Find found the shape: its skeleton's prepared statement (kept until the next Learn).
        Prepared* prepared = nullptr;
    };
    enum class Found {
        Shape,       // shape is the statement's translated shape
        Translate,   // translate the statement and hand the translation to Learn
        Never        // translate the statement: nothing to learn from it
    };
    // master: the translation is for master as the current database. seen, when given, is what
    // ShapeOfPlainRemembered read of tsql: a text with a skeleton has its numbers found from its
    // literals, without reading it again.
    Found Find(const QString& tsql, bool master, Numbers& numbers, StatementShape& shape, const SkeletonSeen* seen = nullptr);
    // The skeleton of tsql into key and its numbers into values (from seen's literals where it
    // found a skeleton, the same as from the text); false where tsql is not learnt from.
    static bool Skeleton(const QString& tsql, const SkeletonSeen* seen, QString& key, QVector<ShapeValue>& values);
    // What batch, the translation of the statement numbers were read from, teaches (when
    // numbers.learn).
    void Learn(const Numbers& numbers, bool master, const tsql::Batch& batch);

private:
    // Where a value of the shape comes from: a number of the statement, or the translation.
    struct Place {
        int number = -1;
        ShapeValue constant;
    };
    struct Entry {
        bool refused = false;       // left to the translation
        QString text;               // the shape's text
        QVector<Place> places;      // one for each of its values
        QVector<ShapeValue> sample; // the numbers of the statement it was learnt from
        QVector<bool> proven;       // a number seen to change with the translation
        Prepared prepared;
    };
    static StatementShape compose(const Entry& e, const QVector<ShapeValue>& values);
    static constexpr qsizetype kMostSkeletons = 512;
    QHash<QString, Entry> m_entries[2];   // current database another than master, master
};

} // namespace sqlitedb
