// Cleanup: claims a repository under a lock and gives it back when the claim goes.
#include "Services/Cleanup/ActiveRepositories.h"

#include "Shared/Foundation/StandardizedPath.h"

ActiveRepositories::Claim::Claim(std::shared_ptr<ActiveRepositories> owner, QString key)
    : m_owner(std::move(owner)), m_key(std::move(key))
{
}

// The other claim's owner is cleared, so only this claim gives the key back.
ActiveRepositories::Claim::Claim(Claim&& other) noexcept
    : m_owner(std::move(other.m_owner)), m_key(std::move(other.m_key))
{
    other.m_owner.reset();
}

ActiveRepositories::Claim& ActiveRepositories::Claim::operator=(Claim&& other) noexcept
{
    if (this != &other) {
        // The key this claim held until now is given back before it takes over the other's; the
        // self-check keeps a claim from giving back its own key.
        release();
        m_owner = std::move(other.m_owner);
        m_key = std::move(other.m_key);
        other.m_owner.reset();
    }
    return *this;
}

ActiveRepositories::Claim::~Claim()
{
    release();
}

void ActiveRepositories::Claim::release()
{
    // Clearing the owner makes a second call do nothing, as when a destructor follows a release by
    // move-assignment.
    if (m_owner) {
        m_owner->remove(m_key);
        m_owner.reset();
    }
}

std::shared_ptr<ActiveRepositories> ActiveRepositories::shared()
{
    // A function-local static, created once even when the first calls race.
    static const std::shared_ptr<ActiveRepositories> instance = makeSeparate();
    return instance;
}

std::shared_ptr<ActiveRepositories> ActiveRepositories::makeSeparate()
{
    auto set = std::make_shared<ActiveRepositories>(Token{});
    // The weak self-pointer lets `tryClaim` give each claim a shared pointer to its set, which
    // keeps the set alive as long as any claim holds a key.
    set->m_self = set;
    return set;
}

QString ActiveRepositories::keyFor(const QString& repositoryRoot)
{
    // Differently written paths of one root standardize to one key, so they claim the same
    // repository.
    return StandardizedPath::of(repositoryRoot);
}

std::optional<ActiveRepositories::Claim> ActiveRepositories::tryClaim(const QString& repositoryRoot)
{
    const QString key = keyFor(repositoryRoot);
    std::lock_guard lock(m_mutex);
    if (m_keys.contains(key))
        return std::nullopt;
    m_keys.insert(key);
    return Claim(m_self.lock(), key);
}

bool ActiveRepositories::isActive(const QString& repositoryRoot) const
{
    std::lock_guard lock(m_mutex);
    return m_keys.contains(keyFor(repositoryRoot));
}

void ActiveRepositories::remove(const QString& key)
{
    std::lock_guard lock(m_mutex);
    m_keys.remove(key);
}
