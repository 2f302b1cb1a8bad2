/*
 * Checks a page's keyring request, queues it and answers when its keyring job finishes. A bad
 * operation, key or value is answered at once and does not enter the queue. Each queued function
 * builds and starts one job, and that job's finish handler answers the page and then calls
 * job_done(), which starts the next. The queue and running_ have no lock, so calls and job results
 * must arrive on one thread.
 */
#include "linux/qt/protected_store_service.h"

#include <array>
#include <cstdio>

#include <qt6keychain/keychain.h>

namespace vemora {

namespace {

// The complete list of keys a page may name; another key is refused before the keyring is touched.
constexpr std::array<std::string_view, 4> k_entries = {
    "cookie_accessToken", "cookie_accessToken_exp", "cookie_refreshToken", "cookie_refreshToken_exp"};

// Names the operation and the key but not the value, since this text goes both to the log and to
// the page.
std::string failure(std::string_view operation, const std::string& key, QKeychain::Job* job) {
  return "protected store: " + std::string(operation) + " " + key + " failed: " + job->errorString().toStdString();
}

void log_failure(const std::string& message) { std::fprintf(stderr, "[ProtectedStore] %s\n", message.c_str()); }

}  // namespace

bool ProtectedStoreService::is_entry_name(std::string_view key) {
  for (auto entry : k_entries)
    if (entry == key) return true;
  return false;
}

void ProtectedStoreService::call(std::string_view op, const Json& args, const std::string&, Responder respond) {
  if (op != "read" && op != "write" && op != "remove") {
    respond(Reply::error("unknown protected-store operation " + std::string(op)));
    return;
  }
  auto key_it = args.find("key");
  if (key_it == args.end() || !key_it->is_string()) {
    respond(Reply::error(std::string(op) + " expects a text key"));
    return;
  }
  std::string key = key_it->get<std::string>();
  if (!is_entry_name(key)) {
    respond(Reply::error("protected store has no entry " + key));
    return;
  }
  QString service = QString::fromStdString(keyring_service_);
  QString qkey = QString::fromStdString(key);

  if (op == "read") {
    // The job is created inside the queued function, so nothing exists in the keyring library
    // until its turn comes.
    enqueue([this, service, qkey, key, respond] {
      auto* job = new QKeychain::ReadPasswordJob(service);
      job->setKey(qkey);
      QObject::connect(job, &QKeychain::Job::finished, &context_, [this, job, key, respond] {
        if (job->error() == QKeychain::NoError) respond(Reply::json(job->textData().toStdString()));
        else if (job->error() == QKeychain::EntryNotFound) respond(Reply::null());
        else {
          auto message = failure("read", key, job);
          log_failure(message);
          respond(Reply::error(message));
        }
        // Needed after every outcome, failures included: without it running_ stays true and later
        // operations wait forever.
        job_done();
      });
      job->start();
    });
  } else if (op == "write") {
    // Checked before queueing, so a write without a text value leaves the queue as it was.
    auto value_it = args.find("value");
    if (value_it == args.end() || !value_it->is_string()) {
      respond(Reply::error("write expects a text value"));
      return;
    }
    QString value = QString::fromStdString(value_it->get<std::string>());
    enqueue([this, service, qkey, key, value, respond] {
      auto* job = new QKeychain::WritePasswordJob(service);
      job->setKey(qkey);
      job->setTextData(value);
      QObject::connect(job, &QKeychain::Job::finished, &context_, [this, job, key, respond] {
        if (job->error() == QKeychain::NoError) respond(Reply::null());
        else {
          auto message = failure("write", key, job);
          log_failure(message);
          respond(Reply::error(message));
        }
        job_done();
      });
      job->start();
    });
  } else {
    enqueue([this, service, qkey, key, respond] {
      auto* job = new QKeychain::DeletePasswordJob(service);
      job->setKey(qkey);
      QObject::connect(job, &QKeychain::Job::finished, &context_, [this, job, key, respond] {
        // Removing what is not there leaves the store as asked.
        if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound) respond(Reply::null());
        else {
          auto message = failure("remove", key, job);
          log_failure(message);
          respond(Reply::error(message));
        }
        job_done();
      });
      job->start();
    });
  }
}

// Starts the job only when idle. With a write running, a remove is just appended; the write's
// job_done() takes it out and starts it, and the remove's own job_done() finds the queue empty and
// clears running_.
void ProtectedStoreService::enqueue(std::function<void()> job) {
  queue_.push_back(std::move(job));
  if (!running_) job_done();
}

void ProtectedStoreService::job_done() {
  if (queue_.empty()) {
    running_ = false;
    return;
  }
  // Set before next() runs, so that a call arriving meanwhile is queued and not started beside it.
  running_ = true;
  // Taken out of the queue before it runs, so the entry is already gone if next() leads back here.
  auto next = std::move(queue_.front());
  queue_.pop_front();
  next();
}

}  // namespace vemora
