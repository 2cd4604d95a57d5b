// Not compiled: what tst_await_rule_probe runs the await rule on. The first
// four awaits must be refused, the last two passed.
QCoro::Task<void> probe(bool ok)
{
    const bool sent = co_await send() && ok;
    const bool either = ok || co_await send();
    if (!co_await send())
        co_return;
    co_await qCoro(sender, &Sender::done);
    const bool named = co_await send();
    co_await run(ok && named, [&] { return ok || named; });
}
