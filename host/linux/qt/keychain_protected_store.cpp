#include "linux/qt/keychain_protected_store.h"

#include <cstdio>

#include <qt6keychain/keychain.h>

namespace vemora {

namespace {

std::string failure(std::string_view operation, const std::string& key, QKeychain::Job* job) {
  return "protected store: " + std::string(operation) + " " + key + " failed: " + job->errorString().toStdString();
}

void log_failure(const std::string& message) { std::fprintf(stderr, "[ProtectedStore] %s\n", message.c_str()); }

}  // namespace

void KeychainProtectedStore::read(const std::string& key, Responder respond) {
  run(
      [service = keyring_service_, key] {
        auto* job = new QKeychain::ReadPasswordJob(QString::fromStdString(service));
        job->setKey(QString::fromStdString(key));
        return job;
      },
      "read", key, std::move(respond), [](QKeychain::Job& job) -> std::optional<Reply> {
        if (job.error() == QKeychain::NoError)
          return Reply::json(static_cast<QKeychain::ReadPasswordJob&>(job).textData().toStdString());
        if (job.error() == QKeychain::EntryNotFound) return Reply::null();
        return std::nullopt;
      });
}

void KeychainProtectedStore::write(const std::string& key, const std::string& value, Responder respond) {
  run(
      [service = keyring_service_, key, text = QString::fromStdString(value)] {
        auto* job = new QKeychain::WritePasswordJob(QString::fromStdString(service));
        job->setKey(QString::fromStdString(key));
        job->setTextData(text);
        return job;
      },
      "write", key, std::move(respond), [](QKeychain::Job& job) -> std::optional<Reply> {
        if (job.error() == QKeychain::NoError) return Reply::null();
        return std::nullopt;
      });
}

void KeychainProtectedStore::remove(const std::string& key, Responder respond) {
  run(
      [service = keyring_service_, key] {
        auto* job = new QKeychain::DeletePasswordJob(QString::fromStdString(service));
        job->setKey(QString::fromStdString(key));
        return job;
      },
      "remove", key, std::move(respond), [](QKeychain::Job& job) -> std::optional<Reply> {
        // Removing what is not there leaves the store as asked.
        if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound) return Reply::null();
        return std::nullopt;
      });
}

void KeychainProtectedStore::run(std::function<QKeychain::Job*()> make, std::string operation, std::string key,
                                 Responder respond, Answer answer) {
  enqueue([this, make, operation, key, respond, answer] {
    QKeychain::Job* job = make();
    QObject::connect(job, &QKeychain::Job::finished, &context_, [this, job, operation, key, respond, answer] {
      if (auto reply = answer(*job)) {
        respond(*reply);
      } else {
        auto message = failure(operation, key, job);
        log_failure(message);
        respond(Reply::error(message));
      }
      job_done();
    });
    job->start();
  });
}

void KeychainProtectedStore::enqueue(std::function<void()> job) {
  queue_.push_back(std::move(job));
  if (!running_) job_done();
}

void KeychainProtectedStore::job_done() {
  if (queue_.empty()) {
    running_ = false;
    return;
  }
  running_ = true;
  auto next = std::move(queue_.front());
  queue_.pop_front();
  next();
}

}  // namespace vemora
