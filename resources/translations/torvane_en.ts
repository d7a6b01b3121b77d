<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>About</name>
    <message>
        <source>ファイルネームの一括変更、Htmlのリンク修正をします。</source>
        <translation>Renames files in bulk and repairs the links of HTML pages.</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>About %1</translation>
    </message>
    <message>
        <source>バージョン </source>
        <translation>version </translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>%1 には値が %2 つ要ります</source>
        <translation>%1 needs %2 value(s)</translation>
    </message>
    <message>
        <source>--type に使えない種類です: %1</source>
        <translation>Not a type --type can take: %1</translation>
    </message>
    <message>
        <source>%1 に使えない数です: %2</source>
        <translation>Not a number %1 can take: %2</translation>
    </message>
    <message>
        <source>知らないオプションです: %1</source>
        <translation>Unknown option: %1</translation>
    </message>
    <message>
        <source>%1 は %2 には付けられません</source>
        <translation>%1 cannot stand before %2</translation>
    </message>
    <message>
        <source>%1 は --replace の前に置きます</source>
        <translation>%1 goes just before a --replace</translation>
    </message>
    <message>
        <source>%1 に使えない書き方です: %2（upper、lower、first）</source>
        <translation>Not a case %1 can take: %2 (upper, lower, first)</translation>
    </message>
    <message>
        <source>--replace の正規表現が使えません（%1 文字目）: %2: %3</source>
        <translation>The regular expression of --replace cannot be used (at character %1): %2: %3</translation>
    </message>
    <message>
        <source>%1 に使えない数です: %2 %3</source>
        <translation>Not numbers %1 can take: %2 %3</translation>
    </message>
    <message>
        <source>プリセットを読めません: %1%2</source>
        <translation>Cannot read the preset: %1%2</translation>
    </message>
    <message>
        <source>%1 の後にルールがありません</source>
        <translation>No rule after %1</translation>
    </message>
    <message>
        <source>%1 の後に --replace がありません</source>
        <translation>No --replace after %1</translation>
    </message>
    <message>
        <source>フォルダーがありません</source>
        <translation>No folder given</translation>
    </message>
    <message>
        <source>フォルダーは一つだけです: %1</source>
        <translation>Only one folder, please: %1</translation>
    </message>
    <message>
        <source>コマンドがありません（preview、run、undo、repair-links）</source>
        <translation>No command given (preview, run, undo, repair-links)</translation>
    </message>
    <message>
        <source>知らないコマンドです: %1（preview、run、undo、repair-links）</source>
        <translation>Unknown command: %1 (preview, run, undo, repair-links)</translation>
    </message>
    <message>
        <source>%1 には %2 を付けられません</source>
        <translation>%1 does not take %2</translation>
    </message>
    <message>
        <source>修正するページがありません</source>
        <translation>No page to repair given</translation>
    </message>
    <message>
        <source>--from に使えない文字コードです: %1（cp932、euc-jp、iso-2022-jp、latin1、utf8-twice）</source>
        <translation>--from takes no such encoding: %1 (cp932, euc-jp, iso-2022-jp, latin1, utf8-twice)</translation>
    </message>
    <message>
        <source>--from は --convert の前に置きます</source>
        <translation>--from goes before --convert</translation>
    </message>
    <message>
        <source>--from の後に --convert がありません</source>
        <translation>--from is not followed by --convert</translation>
    </message>
    <message>
        <source>--from は --convert fix-encoding の前に置きます</source>
        <translation>--from goes before --convert fix-encoding</translation>
    </message>
    <message>
        <source>--convert に使えない変換です: %1（%2）</source>
        <translation>--convert takes no such conversion: %1 (%2)</translation>
    </message>
    <message>
        <source>--order に使えない順です: %1（listing、natural、modified、size、taken）</source>
        <translation>Not an order --order can take: %1 (listing, natural, modified, size, taken)</translation>
    </message>
    <message>
        <source>使い方:
  torvane-cli preview [ルール] フォルダー   新しい名前と、実行で変えない行を理由とともに示します
  torvane-cli run [ルール] フォルダー       名前を変えます（--no-log でログなし）
  torvane-cli undo フォルダー               最後の RenameLog の名前の変更を戻します
  torvane-cli repair-links フォルダー ページ...
                                            最後の RenameLog でページのリンクを直します
                                            （元のページは ページ名BKR に残します）

ルール（書いた順に）:
  --type 種類            この種類のファイルだけ（既定: すべてのファイル）
  --case-name upper|lower|first   名前の部分を大文字・小文字・先頭だけ大文字に
  --case-ext upper|lower|first    拡張子を同じように
  --number               連番（既定 5 桁）
  --new-ext 拡張子       拡張子を置き換え
  --prefix 文字          名前の前に付ける
  --drop-first           最初の 1 文字を削る
  [--regex] [--ignore-case] [--first] --replace 検索 置換
  --insert 位置 文字     位置（負の数は末尾から）に文字を入れる
  --remove 位置 文字数   位置から文字数ぶん削る
  --template 文字        {name} {ext} {n} {folder} {modified:形式}
                         写真: {taken:形式}（なければ更新日時） {camera} {make} {lens}
                         音楽: {title} {artist} {album} {track} {disc} {year}
  --number-start N  --number-step N  --number-width N
  --order listing|natural|modified|size|taken   連番を数える順
  [--from 文字コード] --convert fix-encoding
                         ほかの文字コード (cp932、euc-jp、iso-2022-jp、latin1、
                         utf8-twice) で付いた名前を直す（既定: フォルダーから推測）
  --convert portable     改行やタブを空白に、Windows で使えない文字を全角にし、
                         末尾の空白と「.」を削る
  --convert nfc|nfkc     Unicode の正規化（Mac から来た分解された名前をまとめる）
  --convert halfwidth    全角の英数字・記号・空白を半角に
  --convert fullwidth-kana   半角カナを全角に（濁点・半濁点はまとめて）
  --convert katakana|hiragana   ひらがなをカタカナに / カタカナをひらがなに
  --convert ascii        ラテン文字のアクセントを外す（é → e、ß → ss）
  --convert romaji       かなと漢字をヘボン式のローマ字に（しゃしん → shashin、東京 → toukyou）
  --preset 名前かファイル   プリセットのルール
  --ext / --whole        次のルールを拡張子 / 名前全体に

  --json                 行ごとの結果を一つの JSON で

run、undo、repair-links は Ctrl+C で止まります（済んだ分はログに残り、undo で戻せます）。

終了コード: 0 すべて済んだ、1 変えなかった・変えられなかった行かページがある
（Ctrl+C で止めたときも）、
2 使い方か入力の誤り（何も変えていません）
</source>
        <translation>Usage:
  torvane-cli preview [RULES] FOLDER   shows the new names, and the rows a run would leave and why
  torvane-cli run [RULES] FOLDER       renames (--no-log: without a log)
  torvane-cli undo FOLDER              undoes the renames of the latest RenameLog
  torvane-cli repair-links FOLDER PAGE...
                                       repairs the pages&apos; links from the latest RenameLog
                                       (each page as it was is kept as PAGEBKR)

RULES (in the order given):
  --type EXT             only files of this type (default: every file)
  --case-name upper|lower|first   the name part in upper case, lower case, first letter upper
  --case-ext upper|lower|first    the extension the same way
  --number               running number (5 digits by default)
  --new-ext EXT          replaces the extension
  --prefix TEXT          puts text before the name
  --drop-first           deletes the first character
  [--regex] [--ignore-case] [--first] --replace FIND REPLACEMENT
  --insert POS TEXT      inserts text at POS (below 0: from the end)
  --remove FROM COUNT    deletes COUNT characters from FROM
  --template TEXT        {name} {ext} {n} {folder} {modified:FORMAT}
                         photos: {taken:FORMAT} (else the modified time) {camera} {make} {lens}
                         music: {title} {artist} {album} {track} {disc} {year}
  --number-start N  --number-step N  --number-width N
  --order listing|natural|modified|size|taken   the order the number counts in
  [--from ENCODING] --convert fix-encoding
                         repairs names written in another encoding (cp932, euc-jp,
                         iso-2022-jp, latin1, utf8-twice; default: guessed from the folder)
  --convert portable     makes line breaks and tabs blanks, characters Windows forbids
                         full-width, and takes blanks and dots off the end
  --convert nfc|nfkc     Unicode normalization (joins names a Mac wrote apart)
  --convert halfwidth    full-width letters, digits, signs and blanks as half-width
  --convert fullwidth-kana   half-width katakana as full-width, sound marks joined
  --convert katakana|hiragana   hiragana as katakana / katakana as hiragana
  --convert ascii        takes accents off Latin letters (é → e, ß → ss)
  --convert romaji       kana and kanji in Hepburn romaji (しゃしん → shashin, 東京 → toukyou)
  --preset NAME-OR-FILE  the rules of a preset
  --ext / --whole        the next rule acts on the extension / the whole name

  --json                 every row&apos;s result as one JSON document

Ctrl+C stops run, undo and repair-links (what was done is in the log; undo takes it back).

Exit status: 0 all done, 1 some row or page was left or failed
(also when stopped with Ctrl+C),
2 bad usage or input (nothing changed)
</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>アクセスが許可されていません</source>
        <translation>access is denied</translation>
    </message>
    <message>
        <source>読み取り専用のドライブです</source>
        <translation>the drive is read-only</translation>
    </message>
    <message>
        <source>ディスクに空きがありません</source>
        <translation>the disk is full</translation>
    </message>
    <message>
        <source>ディスクの使用量の上限に達しています</source>
        <translation>the disk quota is used up</translation>
    </message>
    <message>
        <source>同じ名前のものがすでにあります</source>
        <translation>something of that name is already there</translation>
    </message>
    <message>
        <source>見つかりません</source>
        <translation>not found</translation>
    </message>
    <message>
        <source>フォルダーではありません</source>
        <translation>not a folder</translation>
    </message>
    <message>
        <source>フォルダーです</source>
        <translation>it is a folder</translation>
    </message>
    <message>
        <source>使えない名前か、ファイルではありません</source>
        <translation>the name cannot be used, or it is not a file</translation>
    </message>
    <message>
        <source>名前が長すぎます</source>
        <translation>the name is too long</translation>
    </message>
    <message>
        <source>使用中です</source>
        <translation>in use</translation>
    </message>
    <message>
        <source>シンボリックリンクです</source>
        <translation>it is a symbolic link</translation>
    </message>
    <message>
        <source>ログの文字コードで書けない文字があります</source>
        <translation>it holds characters the log&apos;s encoding cannot write</translation>
    </message>
    <message>
        <source>ログのフォルダーの外を指しています</source>
        <translation>it points outside the log&apos;s folder</translation>
    </message>
    <message>
        <source>ほかのプログラムが変更しました</source>
        <translation>another program changed it</translation>
    </message>
    <message>
        <source>読み書きのエラーです</source>
        <translation>input/output error</translation>
    </message>
    <message>
        <source>大きすぎます</source>
        <translation>too large</translation>
    </message>
    <message>
        <source>システムのエラー %1</source>
        <translation>system error %1</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source> is not rename</source>
        <translation> is not rename</translation>
    </message>
    <message>
        <source>ほかに %1 個のファイルの名前を変えられませんでした。</source>
        <translation>Files not renamed besides these: %1.</translation>
    </message>
    <message>
        <source>名前の変更をここで止めました（%1）。これより後のファイルはそのままです。</source>
        <translation>Renaming stopped here (%1). The files after this one keep their names.</translation>
    </message>
    <message>
        <source>%1 をディスクに書き込めませんでした（%2）。</source>
        <translation>%1 could not be written to the disk (%2).</translation>
    </message>
    <message>
        <source>Ther is no Rename.log<byte value="xd"/>
 Undo is Failure</source>
        <translation>Ther is no Rename.log<byte value="xd"/>
 Undo is Failure</translation>
    </message>
    <message>
        <source>フォルダー %1 を読めません（%2）。</source>
        <translation>The folder %1 cannot be read (%2).</translation>
    </message>
    <message>
        <source>読めない記録があります（%1）。</source>
        <translation>An entry cannot be read (%1).</translation>
    </message>
    <message>
        <source>%1 の記録を読めません（%2）。</source>
        <translation>The entry of %1 cannot be read (%2).</translation>
    </message>
    <message>
        <source>%1 を %2 に戻せません（%3）。</source>
        <translation>%1 cannot be renamed back to %2 (%3).</translation>
    </message>
    <message>
        <source>ほかに %1 個のファイルを戻せませんでした。</source>
        <translation>Files not renamed back besides these: %1.</translation>
    </message>
    <message>
        <source>戻せなかったファイルの記録は %1 に残してあります。</source>
        <translation>The entries of the files not renamed back are kept in %1.</translation>
    </message>
    <message>
        <source>%1 は元のまま残してあります（%2）。</source>
        <translation>%1 is left as it was (%2).</translation>
    </message>
    <message>
        <source>%1 を削除できません（%2）。</source>
        <translation>%1 cannot be deleted (%2).</translation>
    </message>
    <message>
        <source>%1 を読めません（%2）。</source>
        <translation>%1 cannot be read (%2).</translation>
    </message>
    <message>
        <source>renamelog がありません。</source>
        <translation>There is no rename log.</translation>
    </message>
    <message>
        <source>FileLost</source>
        <translation>FileLost</translation>
    </message>
    <message>
        <source>%1ヶ所修正しました。</source>
        <translation>Places repaired: %1.</translation>
    </message>
    <message>
        <source>文字コードとして正しくない %1 行は変更していません。</source>
        <translation>Lines left unchanged, not valid text in the page&apos;s encoding: %1.</translation>
    </message>
    <message>
        <source>ページの文字コード (%1) で書けない名前は置き換えていません: </source>
        <translation>Names the page&apos;s encoding (%1) cannot write were not replaced: </translation>
    </message>
    <message>
        <source>「%1」を開けません。</source>
        <translation>“%1” cannot be opened.</translation>
    </message>
    <message>
        <source>「%1」を読めません。</source>
        <translation>“%1” cannot be read.</translation>
    </message>
    <message>
        <source>前回の作業ファイル「%1」を削除できません。</source>
        <translation>The work file left from last time, “%1”, cannot be deleted.</translation>
    </message>
    <message>
        <source>作業ファイル「%1」を作れません。</source>
        <translation>The work file “%1” cannot be created.</translation>
    </message>
    <message>
        <source>作業ファイル「%1」に書き込めません。</source>
        <translation>The work file “%1” cannot be written.</translation>
    </message>
    <message>
        <source>以前のバックアップ「%1」を削除できません。</source>
        <translation>The earlier backup “%1” cannot be deleted.</translation>
    </message>
    <message>
        <source>バックアップ「%1」を作れません。</source>
        <translation>The backup “%1” cannot be made.</translation>
    </message>
    <message>
        <source>「%1」を書き換えられません。</source>
        <translation>“%1” cannot be replaced.</translation>
    </message>
    <message>
        <source>修正できなかった %1 ページは元のままです。</source>
        <translation>Pages that could not be repaired, left as they were: %1.</translation>
    </message>
    <message>
        <source>ほかに %1 ページを修正できませんでした。</source>
        <translation>Pages not repaired besides these: %1.</translation>
    </message>
    <message>
        <source>「%1」：</source>
        <translation>“%1”:</translation>
    </message>
    <message>
        <source>ほかに %1 ページにも置き換えていないリンクがあります。</source>
        <translation>Other pages also holding links that were not replaced: %1.</translation>
    </message>
    <message>
        <source>%1 ページ: %2</source>
        <translation>%1 pages: %2</translation>
    </message>
    <message>
        <source>取り消しました</source>
        <translation>cancelled</translation>
    </message>
    <message>
        <source>%1 行目と同じ名前になります</source>
        <translation>the same name as row %1</translation>
    </message>
    <message>
        <source>%1 行目のファイルがこの名前のまま残ります</source>
        <translation>the file of row %1 keeps this name</translation>
    </message>
    <message>
        <source>同じ名前のファイルかフォルダーがすでにあります</source>
        <translation>a file or folder of this name is already there</translation>
    </message>
    <message>
        <source>ファイル名に使えない名前です（空、「/」、「.」、「..」など）</source>
        <translation>not a name a file can have (empty, “/”, “.”, “..” and the like)</translation>
    </message>
    <message>
        <source>RenameLog と同じ形の名前にはできません</source>
        <translation>a name of the RenameLog&apos;s form cannot be given</translation>
    </message>
    <message>
        <source>RenameLog として扱うファイルなので名前は変えません</source>
        <translation>a file taken for a RenameLog keeps its name</translation>
    </message>
    <message>
        <source>%1 件の新しい名前は使えません（理由は行のヒントに）</source>
        <translation>Rows that cannot be renamed: %1 (the reason is in each row&apos;s tip)</translation>
    </message>
    <message>
        <source>取り消したので、残りの %1 ページは元のままです。</source>
        <translation>Cancelled; pages left as they were: %1.</translation>
    </message>
    <message>
        <source>フォルダー「%1」を開けません（%2）</source>
        <translation>The folder “%1” cannot be opened (%2)</translation>
    </message>
    <message>
        <source>名前の変更を取り消しました。%1 から後のファイルはそのままです。</source>
        <translation>Renaming cancelled. %1 and the files after it keep their names.</translation>
    </message>
    <message>
        <source>ファイルが見つかりません</source>
        <translation>The file is not there</translation>
    </message>
    <message>
        <source>名前が「.」で始まり、隠しファイルになります</source>
        <translation>The name starts with &quot;.&quot;: the file becomes hidden</translation>
    </message>
    <message>
        <source>ファイル名に使えない名前です（空、「\ / : * ? &quot; &lt; &gt; |」、末尾の「.」や空白、CON など）</source>
        <translation>not a name a file can have (empty, “\ / : * ? &quot; &lt; &gt; |”, a “.” or blank at the end, CON and the like)</translation>
    </message>
    <message>
        <source>名前に UTF-8 でないバイトがあります（\xE9 のように表示）。名前はそのバイトのまま変更、記録、取り消しができます</source>
        <translation>The name holds bytes that are not UTF-8 (shown as \xE9 and the like). It is renamed, logged and undone with those very bytes</translation>
    </message>
    <message>
        <source>改行やタブ、末尾の空白や「.」、Windows で使えない文字 (\ : * ? &quot; &lt; &gt; |) があり、ほかのシステムでは使えないことがあります。変換ルールの「使える名前に整える」で直せます</source>
        <translation>The name holds a line break or tab, ends in a blank or &quot;.&quot;, or holds characters Windows forbids (\ : * ? &quot; &lt; &gt; |): other systems may refuse it. The conversion rule &quot;Make names portable&quot; repairs it</translation>
    </message>
    <message>
        <source>RenameLog に書けない名前です（「=」、末尾の空白、改行、RenameLog の文字コードにない文字など）。RenameLog をつけなければ変えられます</source>
        <translation>a name the RenameLog cannot hold (“=”, a blank at the end, a line break, a character the RenameLog’s encoding lacks and the like); without “Keep a RenameLog” it can be renamed</translation>
    </message>
    <message>
        <source>タグを読んでいます</source>
        <translation>Reading the tags</translation>
    </message>
    <message>
        <source>ルールのタグ（撮影日時、曲名など）がこのファイルにありません</source>
        <translation>This file has no value for a tag of the rules (date taken, title...)</translation>
    </message>
    <message>
        <source>%1 件の新しい名前は使えません（理由は各行に）</source>
        <translation>Rows that cannot be renamed: %1 (the reason is given with each row)</translation>
    </message>
    <message>
        <source>漢字の読みの辞書を開けません（%1）。漢字はそのまま残ります</source>
        <translation>Cannot open the dictionary of kanji readings (%1); kanji stay as they are</translation>
    </message>
</context>
<context>
    <name>WorkProgress</name>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>ファイルネームの一括変更、Htmlのリンク修正をします。</source>
        <translation>Renames files in bulk and repairs the links of HTML pages.</translation>
    </message>
    <message>
        <source>開くフォルダ</source>
        <translation>the folder to open</translation>
    </message>
</context>
<context>
    <name>torvane-cli</name>
    <message>
        <source>torvane-cli --help で使い方を示します。</source>
        <translation>torvane-cli --help shows how to use it.</translation>
    </message>
    <message>
        <source>フォルダーがありません: %1</source>
        <translation>There is no folder %1</translation>
    </message>
    <message>
        <source>名前を変えています…</source>
        <translation>Renaming…</translation>
    </message>
    <message>
        <source>ここに来る前に止めたので、名前はそのままです</source>
        <translation>Not reached: stopped before this file, which keeps its name</translation>
    </message>
    <message>
        <source>元に戻しています…</source>
        <translation>Undoing…</translation>
    </message>
    <message>
        <source>ページがありません: %1</source>
        <translation>No such page: %1</translation>
    </message>
    <message>
        <source>リンクを直しています…</source>
        <translation>Repairing links…</translation>
    </message>
    <message>
        <source>止めたので元のままです。</source>
        <translation>Stopped before this page, which is as it was.</translation>
    </message>
</context>
<context>
    <name>torvane::Htmlform</name>
    <message>
        <source>現在のファイル名</source>
        <translation>Current names</translation>
    </message>
    <message>
        <source>以前のファイル名</source>
        <translation>Former names</translation>
    </message>
    <message>
        <source>実行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>ページのリンクを修正しています…</source>
        <translation>Repairing the links of the pages…</translation>
    </message>
    <message>
        <source>修正するページ</source>
        <translation>Pages to repair</translation>
    </message>
    <message>
        <source>名前を変えたファイルのフォルダー</source>
        <translation>Folder of the renamed files</translation>
    </message>
    <message>
        <source>空のリスト</source>
        <translation>Empty list</translation>
    </message>
    <message>
        <source>修正するページを選ぶ</source>
        <translation>Choose the pages to repair</translation>
    </message>
    <message>
        <source>名前を変えたファイルのフォルダーを選ぶ</source>
        <translation>Choose the folder of the renamed files</translation>
    </message>
    <message>
        <source>Alt+R</source>
        <translation>Alt+R</translation>
    </message>
    <message>
        <source>Alt+X</source>
        <translation>Alt+X</translation>
    </message>
</context>
<context>
    <name>torvane::Mainform</name>
    <message>
        <source>ディレクトリ</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>参照</source>
        <translation>…</translation>
    </message>
    <message>
        <source>ファイルの種類</source>
        <translation>File type</translation>
    </message>
    <message>
        <source>変更するファイルの種類</source>
        <translation>The type of the files to rename</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Rules</translation>
    </message>
    <message>
        <source>ファイルネーム</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>拡張子だけ大文字</source>
        <translation>Extension upper case</translation>
    </message>
    <message>
        <source>拡張子だけ小文字</source>
        <translation>Extension lower case</translation>
    </message>
    <message>
        <source>連番を付ける</source>
        <translation>Running number</translation>
    </message>
    <message>
        <source>拡張子を変える<byte value="xd"/>
</source>
        <translation>New extension<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>先頭に文字を付加</source>
        <translation>Add in front</translation>
    </message>
    <message>
        <source>一文字削除</source>
        <translation>Drop first character</translation>
    </message>
    <message>
        <source> .拡張子</source>
        <translation> .ext</translation>
    </message>
    <message>
        <source>すべて大文字</source>
        <translation>All upper case</translation>
    </message>
    <message>
        <source>すべて小文字</source>
        <translation>All lower case</translation>
    </message>
    <message>
        <source>先頭だけ大文字</source>
        <translation>Capital first</translation>
    </message>
    <message>
        <source>新しい拡張子</source>
        <translation>New ext.</translation>
    </message>
    <message>
        <source>接続文字</source>
        <translation>Prefix</translation>
    </message>
    <message>
        <source>RenameLogをつける</source>
        <translation>Keep a RenameLog</translation>
    </message>
    <message>
        <source>Logの削除</source>
        <translation>Delete logs</translation>
    </message>
    <message>
        <source>実行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>TorvaneHelp.HTM</source>
        <extracomment>The help page&apos;s file beside the program: the English one where English is shown.</extracomment>
        <translation>TorvaneHelp-en.HTM</translation>
    </message>
    <message>
        <source>ファイルの名前を変えています…</source>
        <translation>Renaming the files…</translation>
    </message>
    <message>
        <source>ファイルの名前を戻しています…</source>
        <translation>Renaming the files back…</translation>
    </message>
    <message>
        <source>区切り線</source>
        <translation>Separator</translation>
    </message>
    <message>
        <source>フォルダーを参照</source>
        <translation>Browse for a folder</translation>
    </message>
    <message>
        <source>ファイル一覧</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>新しい名前</source>
        <translation>New names</translation>
    </message>
    <message>
        <source>ファイルネームの大文字と小文字</source>
        <translation>Case of the file name</translation>
    </message>
    <message>
        <source>ファイルネームをすべて大文字</source>
        <translation>File name all upper case</translation>
    </message>
    <message>
        <source>ファイルネームをすべて小文字</source>
        <translation>File name all lower case</translation>
    </message>
    <message>
        <source>ファイルネームの先頭だけ大文字</source>
        <translation>File name capital first</translation>
    </message>
    <message>
        <source>拡張子の大文字と小文字</source>
        <translation>Case of the extension</translation>
    </message>
    <message>
        <source>拡張子をすべて大文字</source>
        <translation>Extension all upper case</translation>
    </message>
    <message>
        <source>拡張子をすべて小文字</source>
        <translation>Extension all lower case</translation>
    </message>
    <message>
        <source>拡張子の先頭だけ大文字</source>
        <translation>Extension capital first</translation>
    </message>
    <message>
        <source>保存...</source>
        <translation>Save...</translation>
    </message>
    <message>
        <source>読み込み</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>名前の変更</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>削除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>ファイルに書き出す...</source>
        <translation>Export to a File...</translation>
    </message>
    <message>
        <source>ファイルから読み込む...</source>
        <translation>Import from a File...</translation>
    </message>
    <message>
        <source>ルール %1 の正規表現が使えません (%2 文字目): %3</source>
        <translation>The regular expression of rule %1 cannot be used (character %2): %3</translation>
    </message>
    <message>
        <source>ルール一覧に使えないルールがあります。直すまで実行できません。</source>
        <translation>The rule list has a rule that cannot be used. Nothing can be renamed until it is mended.</translation>
    </message>
    <message>
        <source>テキストファイル|*.txt;*.csv;*.tsv|すべてのファイル|*</source>
        <translation>Text files|*.txt;*.csv;*.tsv|All files|*</translation>
    </message>
    <message>
        <source>%1 を読めませんでした。
%2</source>
        <translation>%1 could not be read.
%2</translation>
    </message>
    <message>
        <source>%1 行目: %2</source>
        <translation>Line %1: %2</translation>
    </message>
    <message>
        <source>ほか %1 行</source>
        <translation>and %1 more lines</translation>
    </message>
    <message>
        <source>名前のリストに使えない行があるため、名前を変えませんでした。
%1</source>
        <translation>The list of names has lines that cannot be used, so no name was taken from it.
%1</translation>
    </message>
    <message>
        <source>ファイルの数より多い行です</source>
        <translation>more lines than files</translation>
    </message>
    <message>
        <source>「%1」という名前のファイルは一覧にありません</source>
        <translation>no file named &quot;%1&quot; is listed</translation>
    </message>
    <message>
        <source>同じファイルが二度出てきます</source>
        <translation>the same file is named twice</translation>
    </message>
    <message>
        <source>新しい名前がありません</source>
        <translation>no new name</translation>
    </message>
    <message>
        <source>現在の名前と新しい名前に分けられません</source>
        <translation>cannot be split into the current name and the new name</translation>
    </message>
    <message>
        <source>文字コードを読み取れません</source>
        <translation>the file&apos;s encoding cannot be read</translation>
    </message>
    <message>
        <source>プリセット %1 を読めませんでした。
%2</source>
        <translation>The preset %1 could not be read.
%2</translation>
    </message>
    <message>
        <source>プリセット %1 は壊れているため使えません。
%2</source>
        <translation>The preset %1 is damaged and cannot be used.
%2</translation>
    </message>
    <message>
        <source>プリセット %1 はこのプログラムより新しい版で作られたため使えません。</source>
        <translation>The preset %1 was made by a newer version of this program and cannot be used.</translation>
    </message>
    <message>
        <source>プリセットの名前</source>
        <translation>Name of the preset</translation>
    </message>
    <message>
        <source>プリセット %1 を置き換えますか？</source>
        <translation>Replace the preset %1?</translation>
    </message>
    <message>
        <source>プリセット %1 のファイルは壊れているか新しい版のため、書き換えませんでした。</source>
        <translation>The file of the preset %1 is damaged or of a newer version, so it was not written over.</translation>
    </message>
    <message>
        <source>プリセット %1 を保存できませんでした。
%2</source>
        <translation>The preset %1 could not be saved.
%2</translation>
    </message>
    <message>
        <source>プリセットの新しい名前</source>
        <translation>New name of the preset</translation>
    </message>
    <message>
        <source>プリセット %1 はもうあります。</source>
        <translation>A preset named %1 already exists.</translation>
    </message>
    <message>
        <source>プリセット %1 の名前を変えられませんでした。
%2</source>
        <translation>The preset %1 could not be renamed.
%2</translation>
    </message>
    <message>
        <source>プリセット %1 を削除しますか？</source>
        <translation>Delete the preset %1?</translation>
    </message>
    <message>
        <source>プリセット %1 を削除できませんでした。
%2</source>
        <translation>The preset %1 could not be deleted.
%2</translation>
    </message>
    <message>
        <source>ルール</source>
        <translation>Rules</translation>
    </message>
    <message>
        <source>プリセット|*.json</source>
        <translation>Presets|*.json</translation>
    </message>
    <message>
        <source>%1 に書き出せませんでした。
%2</source>
        <translation>Could not export to %1.
%2</translation>
    </message>
    <message>
        <source>Alt+D</source>
        <translation>Alt+D</translation>
    </message>
    <message>
        <source>Alt+T</source>
        <translation>Alt+T</translation>
    </message>
    <message>
        <source>Alt+N</source>
        <translation>Alt+N</translation>
    </message>
    <message>
        <source>Alt+B</source>
        <translation>Alt+B</translation>
    </message>
    <message>
        <source>Alt+R</source>
        <translation>Alt+R</translation>
    </message>
    <message>
        <source>Alt+L</source>
        <translation>Alt+L</translation>
    </message>
    <message>
        <source>Alt+X</source>
        <translation>Alt+X</translation>
    </message>
    <message>
        <source>ルール一覧(&amp;L)</source>
        <translation>Rule &amp;list</translation>
    </message>
    <message>
        <source>名前をリストから読み込む(&amp;N)...</source>
        <translation>&amp;Names from a List...</translation>
    </message>
    <message>
        <source>プリセット(&amp;P)</source>
        <translation>&amp;Presets</translation>
    </message>
    <message>
        <source>タグを読んでいます…</source>
        <translation>Reading the tags…</translation>
    </message>
    <message>
        <source>タグを読んでいます（残り %1 件）</source>
        <translation>Reading the tags (%1 left)</translation>
    </message>
</context>
<context>
    <name>torvane::PreviewModel</name>
    <message>
        <source>手で付けた名前 (空にするとルールの名前に戻ります)</source>
        <translation>Named by hand (empty it to go back to the rules&apos; name)</translation>
    </message>
</context>
<context>
    <name>torvane::RulePanel</name>
    <message>
        <source>ルール一覧</source>
        <translation>Rule list</translation>
    </message>
    <message>
        <source>ルール</source>
        <translation>Rules</translation>
    </message>
    <message>
        <source>上から順に、ボタンで選んだ変更の後に当てはめます</source>
        <translation>Applied from the top down, after the change chosen with the buttons</translation>
    </message>
    <message>
        <source>追加するルールの種類</source>
        <translation>Kind of rule to add</translation>
    </message>
    <message>
        <source>置換</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>挿入</source>
        <translation>Insert</translation>
    </message>
    <message>
        <source>削除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>大文字と小文字</source>
        <translation>Upper and lower case</translation>
    </message>
    <message>
        <source>空白の整理</source>
        <translation>Tidy blanks</translation>
    </message>
    <message>
        <source>テンプレート</source>
        <translation>Template</translation>
    </message>
    <message>
        <source>連番</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>追加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>ルールを追加</source>
        <translation>Add a rule</translation>
    </message>
    <message>
        <source>外す</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>ルールを外す</source>
        <translation>Remove the rule</translation>
    </message>
    <message>
        <source>ルールを上へ</source>
        <translation>Move the rule up</translation>
    </message>
    <message>
        <source>ルールを下へ</source>
        <translation>Move the rule down</translation>
    </message>
    <message>
        <source>ルールの問題</source>
        <translation>Problem of the rule</translation>
    </message>
    <message>
        <source>対象</source>
        <translation>Acts on</translation>
    </message>
    <message>
        <source>ファイルネーム</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>拡張子</source>
        <translation>Extension</translation>
    </message>
    <message>
        <source>名前全体</source>
        <translation>Whole name</translation>
    </message>
    <message>
        <source>検索</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>置換後</source>
        <translation>Replace with</translation>
    </message>
    <message>
        <source>正規表現では $1..$9 と ${名前} が見つけた部分、$$ が $ になります</source>
        <translation>In a regular expression, $1..$9 and ${name} stand for what was found, $$ for a $</translation>
    </message>
    <message>
        <source>正規表現</source>
        <translation>Regular expression</translation>
    </message>
    <message>
        <source>大文字と小文字を区別</source>
        <translation>Match case</translation>
    </message>
    <message>
        <source>最初の一つだけ</source>
        <translation>First match only</translation>
    </message>
    <message>
        <source>文字</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>文字数</source>
        <translation>Characters</translation>
    </message>
    <message>
        <source>末尾から数える</source>
        <translation>Count from the end</translation>
    </message>
    <message>
        <source>すべて大文字</source>
        <translation>All upper case</translation>
    </message>
    <message>
        <source>すべて小文字</source>
        <translation>All lower case</translation>
    </message>
    <message>
        <source>先頭だけ大文字</source>
        <translation>Capital first</translation>
    </message>
    <message>
        <source>単語ごとに先頭を大文字</source>
        <translation>Title Case</translation>
    </message>
    <message>
        <source>開始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>増分</source>
        <translation>Step</translation>
    </message>
    <message>
        <source>桁数</source>
        <translation>Digits</translation>
    </message>
    <message>
        <source>付ける場所</source>
        <translation>Place</translation>
    </message>
    <message>
        <source>名前を置き換える</source>
        <translation>Replaces the name</translation>
    </message>
    <message>
        <source>前</source>
        <translation>Before</translation>
    </message>
    <message>
        <source>後</source>
        <translation>After</translation>
    </message>
    <message>
        <source>{n} の所</source>
        <translation>At {n}</translation>
    </message>
    <message>
        <source>数える順</source>
        <translation>Counting order</translation>
    </message>
    <message>
        <source>一覧の順</source>
        <translation>Listing order</translation>
    </message>
    <message>
        <source>自然な順</source>
        <translation>Natural order</translation>
    </message>
    <message>
        <source>更新日時</source>
        <translation>Modified time</translation>
    </message>
    <message>
        <source>サイズ</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>置換 (正規表現) 「%1」→「%2」</source>
        <translation>Replace (regular expression) &quot;%1&quot; → &quot;%2&quot;</translation>
    </message>
    <message>
        <source>置換 「%1」→「%2」</source>
        <translation>Replace &quot;%1&quot; → &quot;%2&quot;</translation>
    </message>
    <message>
        <source>挿入 「%1」 末尾から %2 文字目</source>
        <translation>Insert &quot;%1&quot; at %2 from the end</translation>
    </message>
    <message>
        <source>挿入 「%1」 %2 文字目</source>
        <translation>Insert &quot;%1&quot; at %2</translation>
    </message>
    <message>
        <source>削除 末尾から %1 文字目から %2 文字</source>
        <translation>Delete %2 characters at %1 from the end</translation>
    </message>
    <message>
        <source>削除 %1 文字目から %2 文字</source>
        <translation>Delete %2 characters at %1</translation>
    </message>
    <message>
        <source>大文字と小文字: %1</source>
        <translation>Case: %1</translation>
    </message>
    <message>
        <source>空白とコピーの印を整理</source>
        <translation>Tidy blanks and copy marks</translation>
    </message>
    <message>
        <source>テンプレート 「%1」</source>
        <translation>Template &quot;%1&quot;</translation>
    </message>
    <message>
        <source>連番 %1 から %2 ずつ %3 桁 (%4)</source>
        <translation>Number from %1 by %2, %3 digits (%4)</translation>
    </message>
    <message>
        <source>文字コードの修復</source>
        <translation>Repair encoding</translation>
    </message>
    <message>
        <source>元の文字コード</source>
        <translation>Encoding written in</translation>
    </message>
    <message>
        <source>ほかのシステムで付けた名前を、その文字コードで読み直します。各候補には、このフォルダーで直せる名前の数と最初の例が出ます</source>
        <translation>Reads names given on another system in that system&apos;s encoding. Each choice shows how many names of this folder it repairs, and the first of them</translation>
    </message>
    <message>
        <source>推測</source>
        <translation>Guess</translation>
    </message>
    <message>
        <source>二度読まれた UTF-8</source>
        <translation>UTF-8 read twice</translation>
    </message>
    <message numerus="yes">
        <source> — %n 件、例: %1</source>
        <translation>
            <numerusform> — %n name, such as %1</numerusform>
            <numerusform> — %n names, such as %1</numerusform>
        </translation>
    </message>
    <message>
        <source> — 直せる名前なし</source>
        <translation> — repairs no name</translation>
    </message>
    <message>
        <source>文字コードの修復 (%1)</source>
        <translation>Repair encoding (%1)</translation>
    </message>
    <message>
        <source>変換</source>
        <translation>Convert</translation>
    </message>
    <message>
        <source>変換の種類</source>
        <translation>Conversion</translation>
    </message>
    <message>
        <source>使える名前に整える</source>
        <translation>Make names portable</translation>
    </message>
    <message>
        <source>ほかのシステムで付けた名前を、その文字コードで読み直します</source>
        <translation>Reads names given on another system again in the encoding they were written in</translation>
    </message>
    <message>
        <source>改行やタブは空白に、Windows で使えない文字 (\ : * ? &quot; &lt; &gt; |) は全角に、末尾の空白と「.」は削ります</source>
        <translation>Line breaks and tabs become blanks, characters Windows forbids (\ : * ? &quot; &lt; &gt; |) become full-width, and blanks and dots at the end go</translation>
    </message>
    <message>
        <source>Unicode 正規化 (NFC)</source>
        <translation>Unicode normalization (NFC)</translation>
    </message>
    <message>
        <source>Mac で付けた名前のように、か と濁点が分かれた文字を一つにまとめます</source>
        <translation>Joins letters written apart from their marks, as a Mac writes names (か and its sound mark, e and its accent)</translation>
    </message>
    <message>
        <source>Unicode 正規化 (NFKC)</source>
        <translation>Unicode normalization (NFKC)</translation>
    </message>
    <message>
        <source>NFC に加えて、全角英数字や半角カナ、① や ㈱ のような互換文字も標準の形にします</source>
        <translation>As NFC, and also makes full-width letters, half-width kana and compatibility characters such as ① and ㈱ plain</translation>
    </message>
    <message>
        <source>全角英数字を半角に</source>
        <translation>Full-width letters to half-width</translation>
    </message>
    <message>
        <source>半角カナを全角に</source>
        <translation>Half-width kana to full-width</translation>
    </message>
    <message>
        <source>半角カタカナを全角にし、濁点と半濁点は前のカナとまとめます</source>
        <translation>Makes half-width katakana full-width and joins each sound mark to the kana before it</translation>
    </message>
    <message>
        <source>ひらがなをカタカナに</source>
        <translation>Hiragana to katakana</translation>
    </message>
    <message>
        <source>ひらがなをカタカナにします</source>
        <translation>Writes hiragana as katakana</translation>
    </message>
    <message>
        <source>カタカナをひらがなに</source>
        <translation>Katakana to hiragana</translation>
    </message>
    <message>
        <source>アクセントを外す (é → e)</source>
        <translation>Remove accents (é → e)</translation>
    </message>
    <message>
        <source>ラテン文字のアクセントを外し、ß や ø のような文字は ss、o と書きます。ほかの文字はそのままです</source>
        <translation>Takes the accents off Latin letters and writes letters such as ß and ø as ss and o; other scripts stay as they are</translation>
    </message>
    <message>
        <source>カタカナを、半角のものも、ひらがなにします</source>
        <translation>Writes katakana, half-width ones too, as hiragana</translation>
    </message>
    <message>
        <source>全角の英字・数字・記号・空白を半角にします。カナと、名前に使えない記号 （／ ＼ ： ＊ ？ ＂ ＜ ＞ ｜）の全角はそのままです</source>
        <translation>Makes full-width letters, digits, signs and blanks half-width; kana stay as they are, and so do the full-width forms of the signs names cannot hold (／ ＼ ： ＊ ？ ＂ ＜ ＞ ｜)</translation>
    </message>
    <message>
        <source>撮影日時</source>
        <translation>Date taken</translation>
    </message>
    <message>
        <source>{name} 名前、{ext} 拡張子、{n} 連番、{folder} フォルダー名、{modified:yyyyMMdd} 更新日時
写真: {taken:yyyyMMdd_HHmmss} 撮影日時（なければ更新日時）、{camera} カメラ、{make} メーカー、{lens} レンズ
音楽: {title} 曲名、{artist} アーティスト、{album} アルバム、{track} トラック番号、{disc} ディスク番号、{year} 年</source>
        <translation>{name} name, {ext} extension, {n} number, {folder} folder name, {modified:yyyyMMdd} modified time
Photos: {taken:yyyyMMdd_HHmmss} date taken (else the modified time), {camera} camera, {make} make, {lens} lens
Music: {title} title, {artist} artist, {album} album, {track} track number, {disc} disc number, {year} year</translation>
    </message>
    <message>
        <source>ローマ字に (かな・漢字)</source>
        <translation>Romaji (kana and kanji)</translation>
    </message>
    <message>
        <source>ひらがなとカタカナをヘボン式のローマ字にします（しゃしん → shashin、ラーメン → ramen。長音は一度だけ書きます）。漢字は辞書の読みで書き（東京 → toukyou）、辞書にない漢字はそのままです</source>
        <translation>Writes hiragana and katakana in Hepburn romaji (しゃしん → shashin, ラーメン → ramen: a long vowel once), and kanji through their readings in the dictionary (東京 → toukyou); a kanji the dictionary does not know stays as it is</translation>
    </message>
    <message>
        <source>漢字の読み</source>
        <translation>Kanji readings</translation>
    </message>
</context>
</TS>
