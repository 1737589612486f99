// Cleanup: the repositories with a run in progress, so that no repository has two at once.
#pragma once

#include <QSet>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

// The repositories that have a preserve-and-clean run in progress, keyed by the standardized path
// of the repository's root. At most one run per repository: two runs of one repository would
// switch, commit and remove in the same shared Git directory at once.
//
// One set serves every coordinator of the process (`shared()`): the application builds a new
// coordinator whenever it checks its integrations again, and a run still going on the old one must
// keep the new one from starting a second run of the same repository. Safe from any thread.
class ActiveRepositories {
public:
    // Holds one repository's key from a successful `tryClaim` until it is destroyed, so the key is
    // given back on every ending of a run, early returns included. Move-only.
    class Claim {
    public:
        Claim(Claim&& other) noexcept;
        Claim& operator=(Claim&& other) noexcept;
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;
        ~Claim();

        const QString& key() const { return m_key; }

    private:
        friend class ActiveRepositories;
        Claim(std::shared_ptr<ActiveRepositories> owner, QString key);
        void release();

        std::shared_ptr<ActiveRepositories> m_owner;
        QString m_key;
    };

    // The process's one set.
    static std::shared_ptr<ActiveRepositories> shared();

    // The key of a repository root: its standardized path.
    static QString keyFor(const QString& repositoryRoot);

    // Claims the repository for a run; nothing when a run of it is already in progress. The test
    // and the insertion are one step, so two runs racing for one repository cannot both win.
    std::optional<Claim> tryClaim(const QString& repositoryRoot);

    bool isActive(const QString& repositoryRoot) const;

private:
    // Claims point back at their set, which therefore only ever lives in a shared pointer.
    struct Token {};

public:
    explicit ActiveRepositories(Token) {}
    // A set of its own, for a caller that must not share the process's one (tests).
    static std::shared_ptr<ActiveRepositories> makeSeparate();

private:
    void remove(const QString& key);

    std::weak_ptr<ActiveRepositories> m_self;
    mutable std::mutex m_mutex;
    QSet<QString> m_keys;
};
