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
        <source>RenameLog に書けない名前です（「=」、末尾の空白、改行など）</source>
        <translation>a name the RenameLog cannot hold (“=”, a blank at the end, a line break and the like)</translation>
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
</context>
</TS>
