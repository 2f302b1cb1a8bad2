/*
 * Turns each read, write or removal into one asynchronous keyring job and answers when that job
 * finishes. The three methods differ only in the job they build and in the function that maps its
 * outcome to a reply; run() connects, starts and answers for them all. Jobs are not queued here,
 * so calls made close together may overlap.
 */
#include "linux/qt/keychain_protected_store.h"

#include <qt6keychain/keychain.h>

namespace vemora {

void KeychainProtectedStore::read(const std::string& key, Responder respond) {
  auto* job = new QKeychain::ReadPasswordJob(QString::fromStdString(keyring_service_));
  job->setKey(QString::fromStdString(key));
  run(job, std::move(respond), [](QKeychain::Job& job) -> std::optional<Reply> {
    if (job.error() == QKeychain::NoError)
      return Reply::json(static_cast<QKeychain::ReadPasswordJob&>(job).textData().toStdString());
    // A missing entry is an ordinary answer, null, and not an error.
    if (job.error() == QKeychain::EntryNotFound) return Reply::null();
    // Nothing here makes run() answer with the job's error text.
    return std::nullopt;
  });
}

void KeychainProtectedStore::write(const std::string& key, const std::string& value, Responder respond) {
  auto* job = new QKeychain::WritePasswordJob(QString::fromStdString(keyring_service_));
  job->setKey(QString::fromStdString(key));
  job->setTextData(QString::fromStdString(value));
  run(job, std::move(respond), [](QKeychain::Job& job) -> std::optional<Reply> {
    if (job.error() == QKeychain::NoError) return Reply::null();
    return std::nullopt;
  });
}

void KeychainProtectedStore::remove(const std::string& key, Responder respond) {
  auto* job = new QKeychain::DeletePasswordJob(QString::fromStdString(keyring_service_));
  job->setKey(QString::fromStdString(key));
  run(job, std::move(respond), [](QKeychain::Job& job) -> std::optional<Reply> {
    // Removing what is not there leaves the store as asked.
    if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound) return Reply::null();
    return std::nullopt;
  });
}

void KeychainProtectedStore::run(QKeychain::Job* job, Responder respond, Answer answer) {
  // Connected before start(), so the finish cannot be missed. The job is still alive inside the
  // slot; qtkeychain deletes it afterwards by default.
  QObject::connect(job, &QKeychain::Job::finished, &context_, [job, respond, answer] {
    auto reply = answer(*job);
    respond(reply ? *reply : Reply::error(job->errorString().toStdString()));
  });
  job->start();
}

}  // namespace vemora
