<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>tvkclock</name>
    <message>
        <source>Отображение включено.</source>
        <translation>Display output on.</translation>
    </message>
    <message>
        <source>Отображение выключено.</source>
        <translation>Display output off.</translation>
    </message>
    <message>
        <source>Tarvik-часы</source>
        <translation>Tarvik clock</translation>
    </message>
    <message>
        <source>Открыть</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Положение:</source>
        <translation>Position:</translation>
    </message>
    <message>
        <source>Включить отображение</source>
        <translation>Display output</translation>
    </message>
</context>
<context>
    <name>tvkeditor</name>
    <message>
        <source>Сдвинуть влево</source>
        <translation>Shift left</translation>
    </message>
    <message>
        <source>Сдвинуть вправо</source>
        <translation>Shift right</translation>
    </message>
    <message>
        <source>Сдвинуть вверх</source>
        <translation>Shift up</translation>
    </message>
    <message>
        <source>Сдвинуть вниз</source>
        <translation>Shift down</translation>
    </message>
    <message>
        <source>Прокрутить влево</source>
        <translation>Roll left</translation>
    </message>
    <message>
        <source>Прокрутить вправо</source>
        <translation>Roll right</translation>
    </message>
    <message>
        <source>Прокрутить вверх</source>
        <translation>Roll up</translation>
    </message>
    <message>
        <source>Прокрутить вниз</source>
        <translation>Roll down</translation>
    </message>
    <message>
        <source>Инвертировать</source>
        <translation>Invert</translation>
    </message>
    <message>
        <source>Очистить</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Отразить по горизонтали</source>
        <translation>Mirror horizontally</translation>
    </message>
    <message>
        <source>Отразить по вертикали</source>
        <translation>Mirror vertically</translation>
    </message>
    <message>
        <source>Изображения (*.png *.PNG *.gif *.GIF *.bmp *.BMP *.jpg *.JPG *.jpeg *.JPEG);;Все файлы (*)</source>
        <translation>Images (*.png *.PNG *.gif *.GIF *.bmp *.BMP *.jpg *.JPG *.jpeg *.JPEG);;All files (*)</translation>
    </message>
    <message>
        <source>Файл</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Открыть…</source>
        <translation>Open…</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Сохранить как…</source>
        <translation>Save as…</translation>
    </message>
    <message>
        <source>Открыть изображение…</source>
        <translation>Open image…</translation>
    </message>
    <message>
        <source>Сохранить как PNG…</source>
        <translation>Save as PNG…</translation>
    </message>
    <message>
        <source>Правка</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Отменить</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>Повторить</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>Вырезать</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>Копировать</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Вставить</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>Вставить столбец</source>
        <translation>Insert column</translation>
    </message>
    <message>
        <source>Удалить столбцы</source>
        <translation>Delete columns</translation>
    </message>
    <message>
        <source>Вставить текст…</source>
        <translation>Insert text…</translation>
    </message>
    <message>
        <source>Инструменты</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>Вид</source>
        <translation>View</translation>
    </message>
    <message>
        <source>Крупнее</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>Мельче</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>Открыть изображение</source>
        <translation>Open image</translation>
    </message>
    <message>
        <source>Сохранить как PNG</source>
        <translation>Save as PNG</translation>
    </message>
    <message>
        <source>Создание изображений для Tarvik</source>
        <translation>Tarvik picture editor</translation>
    </message>
    <message>
        <source>Вставка столбца</source>
        <translation>Column insertion</translation>
    </message>
    <message>
        <source>Удаление столбцов</source>
        <translation>Column deletion</translation>
    </message>
    <message>
        <source>Вырезание</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>Вставка</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>Текст</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Изображение</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>Порог яркости:</source>
        <translation>Brightness threshold:</translation>
    </message>
    <message>
        <source>Пиксель на огонёк, белым по чёрному</source>
        <translation>A pixel per light, white on black</translation>
    </message>
    <message>
        <source>Как на табло</source>
        <translation>As on the board</translation>
    </message>
    <message>
        <source> пикс. на огонёк</source>
        <translation> px per light</translation>
    </message>
    <message>
        <source>Вид:</source>
        <translation>Look:</translation>
    </message>
    <message>
        <source>Размер:</source>
        <translation>Size:</translation>
    </message>
    <message>
        <source>Вставить текст</source>
        <translation>Insert text</translation>
    </message>
    <message>
        <source>Обзор…</source>
        <translation>Browse…</translation>
    </message>
    <message>
        <source>Шрифт</source>
        <translation>Font</translation>
    </message>
    <message>
        <source>Шрифты (*.tvk *.TVK *.bdf *.BDF);;Все файлы (*)</source>
        <translation>Fonts (*.tvk *.TVK *.bdf *.BDF);;All files (*)</translation>
    </message>
    <message>
        <source>Текст:</source>
        <translation>Text:</translation>
    </message>
    <message>
        <source>Шрифт:</source>
        <translation>Font:</translation>
    </message>
    <message>
        <source>Сохранить изменения в изображении?</source>
        <translation>Save the changes to the picture?</translation>
    </message>
    <message>
        <source>«%1» — не целое число.</source>
        <translation>“%1” is not a whole number.</translation>
    </message>
    <message>
        <source>Столбцов не может быть больше %1.</source>
        <translation>There can be no more than %1 columns.</translation>
    </message>
    <message>
        <source>Не указано имя файла.</source>
        <translation>No file name given.</translation>
    </message>
    <message>
        <source>Не удалось открыть файл «%1»:
%2</source>
        <translation>Cannot open the file “%1”:
%2</translation>
    </message>
    <message>
        <source>Файл «%1» слишком велик: в нём %2 байт, а редактор держит не более %3 столбцов.</source>
        <translation>The file “%1” is too large: it has %2 bytes, and the editor holds no more than %3 columns.</translation>
    </message>
    <message>
        <source>Не удалось прочитать файл «%1»:
%2</source>
        <translation>Cannot read the file “%1”:
%2</translation>
    </message>
    <message>
        <source>Не удалось сохранить файл «%1»:
%2.
Файл на диске остался прежним.</source>
        <translation>Cannot save the file “%1”:
%2.
The file on disk is as it was.</translation>
    </message>
    <message>
        <source>Не удалось прочитать изображение «%1»:
%2</source>
        <translation>Cannot read the image “%1”:
%2</translation>
    </message>
    <message>
        <source>Не удалось открыть шрифт «%1»:
%2</source>
        <translation>Cannot open the font “%1”:
%2</translation>
    </message>
    <message>
        <source>Изображение такого размера слишком велико.</source>
        <translation>An image of this size is too large.</translation>
    </message>
    <message>
        <source>Не удалось сохранить файл «%1»:
%2.</source>
        <translation>Cannot save the file “%1”:
%2.</translation>
    </message>
    <message>
        <source>Открыть</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Количество столбцов:</source>
        <translation>Columns:</translation>
    </message>
    <message>
        <source>Установить</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>Символ заполнения:</source>
        <translation>Fill character:</translation>
    </message>
    <message>
        <source>Текущий столбец:</source>
        <translation>Current column:</translation>
    </message>
    <message>
        <source>Рисование</source>
        <translation>Drawing</translation>
    </message>
    <message>
        <source>Инструмент</source>
        <translation>Tool</translation>
    </message>
    <message>
        <source>Количество столбцов</source>
        <translation>Column count</translation>
    </message>
    <message>
        <source>Пуск</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Скорость </source>
        <translation>Speed </translation>
    </message>
    <message>
        <source>Стоп</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>не удалось открыть %1: %2</source>
        <translation>cannot open %1: %2</translation>
    </message>
    <message>
        <source>%1 слишком велик: %2 байт, больше %3 столбцов изображения</source>
        <translation>%1 is too large: %2 bytes, more than the %3 columns a picture holds</translation>
    </message>
    <message>
        <source>не удалось прочитать %1: %2</source>
        <translation>cannot read %1: %2</translation>
    </message>
    <message>
        <source>не удалось сохранить %1: %2; файл на диске остался прежним</source>
        <translation>cannot save %1: %2; the file on disk is as it was</translation>
    </message>
    <message>
        <source>не удалось прочитать изображение %1: %2</source>
        <translation>cannot read the image %1: %2</translation>
    </message>
</context>
<context>
    <name>tvkgui</name>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Нет такого устройства.</source>
        <translation>No such device.</translation>
    </message>
    <message>
        <source>Порт занят другой программой.</source>
        <translation>Another program is using the port.</translation>
    </message>
    <message>
        <source>Нет прав доступа к порту.</source>
        <translation>No permission to use the port.</translation>
    </message>
    <message>
        <source>Нет прав доступа к порту: %1</source>
        <translation>No permission to use the port: %1</translation>
    </message>
    <message>
        <source>Это не последовательный порт.</source>
        <translation>This is not a serial port.</translation>
    </message>
    <message>
        <source>Это терминал самой программы, а не порт.</source>
        <translation>This is the program’s own terminal, not a port.</translation>
    </message>
    <message>
        <source>Порт %1 открыт.</source>
        <translation>Port %1 open.</translation>
    </message>
    <message>
        <source>Порт %1 не открыт.</source>
        <translation>Port %1 not open.</translation>
    </message>
    <message>
        <source>Порт закрыт.</source>
        <translation>Port closed.</translation>
    </message>
    <message>
        <source>не указано имя файла</source>
        <translation>no file name given</translation>
    </message>
    <message>
        <source>это папка, а не файл</source>
        <translation>it is a folder, not a file</translation>
    </message>
    <message>
        <source>из этого канала (FIFO) никто не читает</source>
        <translation>no program reads this FIFO</translation>
    </message>
    <message>
        <source>на диске не осталось места</source>
        <translation>no space left on the disk</translation>
    </message>
    <message>
        <source>файл не удалось создать</source>
        <translation>the file cannot be created</translation>
    </message>
    <message>
        <source>новый файл не удалось поставить на место старого</source>
        <translation>the new file cannot replace the old one</translation>
    </message>
    <message>
        <source>данные не удалось записать</source>
        <translation>the data cannot be written</translation>
    </message>
    <message>
        <source>это не обычный файл (папка, устройство или канал)</source>
        <translation>not a regular file (a folder, device or pipe)</translation>
    </message>
    <message>
        <source>таблица символов должна занимать ровно %1 байт</source>
        <translation>a glyph table is exactly %1 bytes</translation>
    </message>
    <message>
        <source>файл не удалось открыть</source>
        <translation>the file cannot be opened</translation>
    </message>
    <message>
        <source>файл не удалось прочитать</source>
        <translation>the file cannot be read</translation>
    </message>
    <message>
        <source>файл</source>
        <translation>the file</translation>
    </message>
    <message>
        <source>Последний кадр, отправленный на табло</source>
        <translation>The last frame sent to the board</translation>
    </message>
    <message>
        <source>Невозможно открыть %1</source>
        <translation>Cannot open %1</translation>
    </message>
    <message>
        <source>это папка</source>
        <translation>it is a folder</translation>
    </message>
    <message>
        <source>на устройстве не осталось места</source>
        <translation>no space left on device</translation>
    </message>
    <message>
        <source>Порт:</source>
        <translation>Port:</translation>
    </message>
</context>
<context>
    <name>tvklive</name>
    <message>
        <source>Открыть порт</source>
        <translation>Open port</translation>
    </message>
    <message>
        <source>Текст:</source>
        <translation>Text:</translation>
    </message>
    <message>
        <source>По центру</source>
        <translation>Centred</translation>
    </message>
</context>
<context>
    <name>tvktext</name>
    <message>
        <source>Таблица символов не загружена: картинка будет пустой. Всё равно сохранить?</source>
        <translation>No glyph table is loaded: the picture will be blank. Save anyway?</translation>
    </message>
    <message>
        <source>Создание текста для Tarvik</source>
        <translation>Tarvik text maker</translation>
    </message>
    <message>
        <source>Открыть</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Создать</source>
        <translation>Make</translation>
    </message>
    <message>
        <source>Текст %1 слишком велик: в нём больше %2 байт</source>
        <translation>The text %1 is too large: it has more than %2 bytes</translation>
    </message>
    <message>
        <source>Невозможно сохранить текст %1 во временный файл</source>
        <translation>Cannot save the text %1 to a temporary file</translation>
    </message>
    <message>
        <source>Шрифт %1 не подходит: %2</source>
        <translation>The font %1 cannot be used: %2</translation>
    </message>
    <message>
        <source>Невозможно записать %1: %2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>Не хватает памяти</source>
        <translation>Out of memory</translation>
    </message>
    <message>
        <source>Символов, которых нет в кодировке Windows-1251, заменено на «?»: %1</source>
        <translation>Characters not in the Windows-1251 encoding replaced with “?”: %1</translation>
    </message>
    <message>
        <source>Символов, которых нет в шрифте, заменено на «?»: %1</source>
        <translation>Characters not in the font replaced with “?”: %1</translation>
    </message>
    <message>
        <source>текст %1 слишком велик: больше %2 байт</source>
        <translation>the text %1 is too large: more than %2 bytes</translation>
    </message>
    <message>
        <source>текст %1 не удалось держать во временном файле</source>
        <translation>cannot keep the text %1 in a temporary file</translation>
    </message>
    <message>
        <source>символы не из Windows-1251 заменены на &apos;?&apos;: %1</source>
        <translation>characters not in Windows-1251, replaced by &apos;?&apos;: %1</translation>
    </message>
    <message>
        <source>символы не из шрифта заменены на &apos;?&apos;: %1</source>
        <translation>characters not in the font, replaced by &apos;?&apos;: %1</translation>
    </message>
</context>
<context>
    <name>tvkticker</name>
    <message numerus="yes">
        <source>%n столбец</source>
        <translation>
            <numerusform>%n column</numerusform>
            <numerusform>%n columns</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n столбца</source>
        <translation>
            <numerusform>%n column</numerusform>
            <numerusform>%n columns</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n столбцов</source>
        <translation>
            <numerusform>%n column</numerusform>
            <numerusform>%n columns</numerusform>
        </translation>
    </message>
    <message>
        <source>Остановлено.</source>
        <translation>Stopped.</translation>
    </message>
    <message>
        <source>Идёт.</source>
        <translation>Running.</translation>
    </message>
    <message>
        <source>Пауза.</source>
        <translation>Paused.</translation>
    </message>
    <message>
        <source>Не удалось открыть порт.</source>
        <translation>Cannot open the port.</translation>
    </message>
    <message>
        <source>Не удалось открыть файл «%1»: %2.</source>
        <translation>Cannot open the file “%1”: %2.</translation>
    </message>
    <message>
        <source>Файл «%1» слишком велик для бегущей строки.</source>
        <translation>The file “%1” is too large for the running line.</translation>
    </message>
    <message>
        <source>Не хватает памяти, чтобы загрузить файл «%1».</source>
        <translation>Out of memory loading the file “%1”.</translation>
    </message>
    <message>
        <source>Не удалось прочитать файл «%1».</source>
        <translation>Cannot read the file “%1”.</translation>
    </message>
    <message>
        <source>Бегущая строка Tarvik</source>
        <translation>Tarvik running line</translation>
    </message>
    <message>
        <source>Загрузить данные</source>
        <translation>Load data</translation>
    </message>
    <message>
        <source>Старт/Пауза</source>
        <translation>Start/Pause</translation>
    </message>
    <message>
        <source>Стоп</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Скорость бегущей строки:</source>
        <translation>Running line speed:</translation>
    </message>
    <message>
        <source>Картинка не загружена.</source>
        <translation>No picture loaded.</translation>
    </message>
    <message>
        <source>Картинка %1, %2.</source>
        <translation>Picture %1, %2.</translation>
    </message>
</context>
</TS>
