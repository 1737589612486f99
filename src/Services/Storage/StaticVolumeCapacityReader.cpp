/*
 * A test capacity reader: each call returns the stored result and records the requested path. One
 * mutex guards both, so a test may swap the result while reads run on other threads.
 */
#include "Services/Storage/StaticVolumeCapacityReader.h"

StaticVolumeCapacityReader::StaticVolumeCapacityReader(Result<StorageSnapshot> result) : m_result(std::move(result)) {}

Result<StorageSnapshot> StaticVolumeCapacityReader::snapshot(const QString& path)
{
    std::lock_guard lock(m_mutex);
    m_requestedPaths.append(path);
    return m_result;
}

void StaticVolumeCapacityReader::setResult(Result<StorageSnapshot> result)
{
    std::lock_guard lock(m_mutex);
    m_result = std::move(result);
}

QStringList StaticVolumeCapacityReader::requestedPaths() const
{
    std::lock_guard lock(m_mutex);
    return m_requestedPaths;
}
