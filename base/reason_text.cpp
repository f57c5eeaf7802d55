/*
 * Turns an errno value into a fixed Russian phrase through a single switch. Codes that a user
 * would read as the same trouble share one phrase, and a code without a case falls to the default,
 * which shows its number. The value comes as an argument and errno itself is not read, so a caller
 * must take it before another call can overwrite it.
 */
#include "base/reason_text.h"

#include <cerrno>

std::string ReasonText(int err) {
    switch (err) {
    case ENOENT:
        return "нет такого файла";
    case ENOTDIR:
        return "нет такого каталога";
    case EACCES:
    case EPERM:
        return "нет доступа";
    case EISDIR:
        return "это каталог";
    case EEXIST:
        return "файл уже есть";
    case ENOTEMPTY:
        return "каталог не пуст";
    case EIO:
        return "ошибка ввода-вывода";
    case ENOSPC:
        return "нет места на диске";
    case EDQUOT:
        return "исчерпана квота диска";
    case EFBIG:
        return "файл слишком велик";
    case EROFS:
        return "диск только для чтения";
    case ENAMETOOLONG:
        return "слишком длинное имя";
    case ELOOP:
        return "слишком много ссылок";
    case EMFILE:
    case ENFILE:
        return "слишком много открытых файлов";
    case ENXIO:
    case ENODEV:
        return "устройство не подключено";
    case EBUSY:
        return "устройство занято";
    case ETXTBSY:
        return "файл занят";
    case ENOMEM:
        return "не хватает памяти";
    // EWOULDBLOCK has the same value on Linux, so it gets these words too, and a case of its own
    // would not compile beside this one.
    case EAGAIN:
        return "ресурс временно занят";
    case EINTR:
        return "прервано сигналом";
    case EPIPE:
        return "канал закрыт читающей стороной";
    case ECONNREFUSED:
        return "в соединении отказано";
    case ECONNRESET:
        return "соединение разорвано";
    case ETIMEDOUT:
        return "нет ответа";
    case ENETUNREACH:
    case EHOSTUNREACH:
        return "сеть недоступна";
    case EINVAL:
        return "недопустимое значение";
    case ENOEXEC:
        return "не исполняемый файл";
    case EXDEV:
        return "другой диск";
    case ENOLCK:
        return "нет блокировок";
    case ENOSYS:
    // ENOTSUP equals this code on Linux and needs no case.
    case EOPNOTSUPP:
        return "не поддерживается";
    case EOVERFLOW:
        return "слишком большое значение";
    case ESTALE:
        return "файл на сервере больше не доступен";
    case EBADF:
        return "неверный дескриптор файла";
    // Zero lands here as well, giving "ошибка системы 0".
    default:
        return "ошибка системы " + std::to_string(err);
    }
}
