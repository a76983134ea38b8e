<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="en_US">
<context>
    <name>QObject</name>
    <message>
        <source>  korvo.exe [parameters]</source>
        <translation>  korvo.exe [параметры]</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Справка</translation>
    </message>
    <message>
        <source>Parameters:</source>
        <translation>Параметры:</translation>
    </message>
    <message>
        <source>Usage:</source>
        <translation>Использование:</translation>
    </message>
    <message>
        <source>connect to specified server</source>
        <translation>подключиться к указанному серверу</translation>
    </message>
    <message>
        <source>disable 'Disconnect' menu item</source>
        <translation>отключить пункт меню 'Отключиться'</translation>
    </message>
    <message>
        <source>disable 'Quit' menu item</source>
        <translation>отключить пункт меню 'Выход'</translation>
    </message>
    <message>
        <source>disable domain authorization</source>
        <translation>отключить доменную авторизацию</translation>
    </message>
    <message>
        <source>disable ip address authorization</source>
        <translation>отключить авторизацию по ip-адресу</translation>
    </message>
    <message>
        <source>disable login/password authorization</source>
        <translation>отключить авторизацию по логину\паролю</translation>
    </message>
    <message>
        <source>disable new version notifications</source>
        <translation>отключить сообщения о новых версиях</translation>
    </message>
    <message>
        <source>disable splash screen</source>
        <translation>отключить заставку</translation>
    </message>
    <message>
        <source>do not save credentials</source>
        <translation>не сохранять логин и пароль</translation>
    </message>
    <message>
        <source>show this help</source>
        <translation>показать это окно</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Settings</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>Velmar server address:</source>
        <translation>Адрес сервера Велмар:</translation>
    </message>
</context>
<context>
    <name>StatisticDialog</name>
    <message>
        <source>Statistic</source>
        <translation>Состояние</translation>
    </message>
</context>
<context>
    <name>Korvo</name>
    <message>
        <source>Can't connect to the server</source>
        <translation>Не удалось подключиться</translation>
    </message>
    <message>
        <source>Can't get default gateway. Please specify server address manually.</source>
        <translation>Не удалось получить адрес шлюза. Пожалуйста, укажите адрес вручную.</translation>
    </message>
    <message>
        <source>Change user</source>
        <translation>Сменить пользователя</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Подключиться</translation>
    </message>
    <message>
        <source>Connected from %1</source>
        <translation>Подключён с %1</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Отключиться</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Отключён</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>Invalid login or password</source>
        <translation>Неправильное имя пользователя или пароль</translation>
    </message>
    <message>
        <source>Logged in</source>
        <translation>Вход выполнен</translation>
    </message>
    <message>
        <source>Lost connection with the server</source>
        <translation>Пропало соединение с сервером</translation>
    </message>
    <message>
        <source>New version</source>
        <translation>Новая версия</translation>
    </message>
    <message>
        <source>New version of authorization program found</source>
        <translation>Обнаружена новая версия программы авторизации</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>Server address is not speciefied.</source>
        <translation>Адрес сервера не указан.</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Состояние</translation>
    </message>
    <message>
        <source>Try connect to </source>
        <translation>Идёт подключение к </translation>
    </message>
    <message>
        <source>User %1 connected from %2</source>
        <translation>Пользователь %1 подключен с адреса %2</translation>
    </message>
    <message>
        <source>Velmar authorization program</source>
        <translation>Программа авторизации Велмар</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Внимание</translation>
    </message>
</context>
<context>
    <name>KorvoUI</name>
    <message>
        <source>Korvo</source>
        <translation></translation>
    </message>
    <message>
        <source>Login:</source>
        <translation>Логин:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Пароль:</translation>
    </message>
    <message>
        <source>Save credentials</source>
        <translation>Сохранить логин и пароль</translation>
    </message>
</context>
</TS>
