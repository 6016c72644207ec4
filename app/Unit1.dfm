object Form1: TForm1
  Left = 0
  Top = 0
  Caption = 'Сбылась мечта идиота (:'
  ClientHeight = 647
  ClientWidth = 657
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  PixelsPerInch = 96
  TextHeight = 13
  OnClose = FormClose
  OnCreate = FormCreate
  OnMouseWheel = FormMouseWheel
  object Panel1: TPanel
    Left = 0
    Top = 18
    Width = 657
    Height = 462
    Align = alClient
    TabOrder = 0
    OnMouseDown = Panel1MouseDown
    OnMouseMove = Panel1MouseMove
    OnMouseUp = Panel1MouseUp
    OnResize = Panel1Resize
  end
  object Panel2: TPanel
    Left = 0
    Top = 480
    Width = 657
    Height = 167
    Align = alBottom
    TabOrder = 1
    object Label1: TLabel
      Left = 48
      Top = 4
      Width = 145
      Height = 27
      Caption = 'Camera Position'
      Font.Charset = RUSSIAN_CHARSET
      Font.Color = clWindowText
      Font.Height = -19
      Font.Name = 'Comic Sans MS'
      Font.Style = [fsBold]
    end
    object Label2: TLabel
      Left = 338
      Top = 6
      Width = 121
      Height = 27
      Caption = 'Light Position'
      Font.Charset = RUSSIAN_CHARSET
      Font.Color = clWindowText
      Font.Height = -19
      Font.Name = 'Comic Sans MS'
      Font.Style = [fsBold]
    end
    object Label3: TLabel
      Left = 224
      Top = 6
      Width = 48
      Height = 27
      Caption = 'Zoom'
      Font.Charset = RUSSIAN_CHARSET
      Font.Color = clWindowText
      Font.Height = -19
      Font.Name = 'Comic Sans MS'
      Font.Style = [fsBold]
    end
    object Label5: TLabel
      Left = 510
      Top = 6
      Width = 48
      Height = 27
      Caption = 'Zoom'
      Font.Charset = RUSSIAN_CHARSET
      Font.Color = clWindowText
      Font.Height = -19
      Font.Name = 'Comic Sans MS'
      Font.Style = [fsBold]
    end
    object Label9: TLabel
      Left = 600
      Top = 48
      Width = 31
      Height = 13
      Caption = 'Label9'
    end
    object Button1: TButton
      Left = 224
      Top = 39
      Width = 50
      Height = 50
      Caption = '+'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clWindowText
      Font.Height = -24
      Font.Name = 'Tahoma'
      Font.Style = [fsBold]
      TabOrder = 0
      AccessibleName = 'Camera closer'
      OnMouseDown = Button1MouseDown
      OnMouseUp = Button1MouseUp
    end
    object Button2: TButton
      Left = 224
      Top = 112
      Width = 50
      Height = 50
      Caption = '-'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clWindowText
      Font.Height = -24
      Font.Name = 'Tahoma'
      Font.Style = [fsBold]
      TabOrder = 1
      AccessibleName = 'Camera farther'
      OnMouseDown = Button2MouseDown
      OnMouseUp = Button2MouseUp
    end
    object Button3: TButton
      Left = 88
      Top = 37
      Width = 50
      Height = 50
      Caption = 'Up'
      Font.Charset = RUSSIAN_CHARSET
      Font.Color = clWindowText
      Font.Height = -16
      Font.Name = 'Comic Sans MS'
      Font.Style = [fsBold]
      TabOrder = 2
      AccessibleName = 'Camera up'
      OnMouseDown = Button3MouseDown
      OnMouseUp = Button3MouseUp
    end
    object Button4: TButton
      Left = 88
      Top = 113
      Width = 50
      Height = 50
      Caption = 'Down'
      Font.Charset = RUSSIAN_CHARSET
      Font.Color = clWindowText
      Font.Height = -16
      Font.Name = 'Comic Sans MS'
      Font.Style = [fsBold]
      TabOrder = 3
      AccessibleName = 'Camera down'
      OnMouseDown = Button4MouseDown
      OnMouseUp = Button4MouseUp
    end
    object Button5: TButton
      Left = 32
      Top = 73
      Width = 50
      Height = 50
      Caption = 'Left'
      Font.Charset = RUSSIAN_CHARSET
      Font.Color = clWindowText
      Font.Height = -16
      Font.Name = 'Comic Sans MS'
      Font.Style = [fsBold]
      TabOrder = 4
      AccessibleName = 'Camera left'
      OnMouseDown = Button5MouseDown
      OnMouseUp = Button5MouseUp
    end
    object Button6: TButton
      Left = 144
      Top = 73
      Width = 50
      Height = 50
      Caption = 'Right'
      Font.Charset = RUSSIAN_CHARSET
      Font.Color = clWindowText
      Font.Height = -16
      Font.Name = 'Comic Sans MS'
      Font.Style = [fsBold]
      TabOrder = 5
      AccessibleName = 'Camera right'
      OnMouseDown = Button6MouseDown
      OnMouseUp = Button6MouseUp
    end
    object Button7: TButton
      Left = 430
      Top = 73
      Width = 50
      Height = 50
      Caption = 'Right'
      Font.Charset = RUSSIAN_CHARSET
      Font.Color = clWindowText
      Font.Height = -16
      Font.Name = 'Comic Sans MS'
      Font.Style = [fsBold]
      TabOrder = 6
      AccessibleName = 'Light right'
      OnMouseDown = Button7MouseDown
      OnMouseUp = Button7MouseUp
    end
    object Button8: TButton
      Left = 374
      Top = 33
      Width = 50
      Height = 50
      Caption = 'Up'
      Font.Charset = RUSSIAN_CHARSET
      Font.Color = clWindowText
      Font.Height = -16
      Font.Name = 'Comic Sans MS'
      Font.Style = [fsBold]
      TabOrder = 7
      AccessibleName = 'Light up'
      OnMouseDown = Button8MouseDown
      OnMouseUp = Button8MouseUp
    end
    object Button9: TButton
      Left = 317
      Top = 73
      Width = 50
      Height = 50
      Caption = 'Left'
      Font.Charset = RUSSIAN_CHARSET
      Font.Color = clWindowText
      Font.Height = -16
      Font.Name = 'Comic Sans MS'
      Font.Style = [fsBold]
      TabOrder = 8
      AccessibleName = 'Light left'
      OnMouseDown = Button9MouseDown
      OnMouseUp = Button9MouseUp
    end
    object Button10: TButton
      Left = 374
      Top = 109
      Width = 50
      Height = 50
      Caption = 'Down'
      Font.Charset = RUSSIAN_CHARSET
      Font.Color = clWindowText
      Font.Height = -16
      Font.Name = 'Comic Sans MS'
      Font.Style = [fsBold]
      TabOrder = 9
      AccessibleName = 'Light down'
      OnMouseDown = Button10MouseDown
      OnMouseUp = Button10MouseUp
    end
    object Button11: TButton
      Left = 508
      Top = 112
      Width = 50
      Height = 50
      Caption = '-'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clWindowText
      Font.Height = -24
      Font.Name = 'Tahoma'
      Font.Style = [fsBold]
      TabOrder = 10
      AccessibleName = 'Light farther'
      OnMouseDown = Button11MouseDown
      OnMouseUp = Button11MouseUp
    end
    object Button12: TButton
      Left = 508
      Top = 39
      Width = 50
      Height = 50
      Caption = '+'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clWindowText
      Font.Height = -24
      Font.Name = 'Tahoma'
      Font.Style = [fsBold]
      TabOrder = 11
      AccessibleName = 'Light closer'
      OnMouseDown = Button12MouseDown
      OnMouseUp = Button12MouseUp
    end
  end
  object Panel3: TPanel
    Left = 0
    Top = 0
    Width = 657
    Height = 18
    Align = alTop
    TabOrder = 2
    object Label4: TLabel
      Left = 144
      Top = 0
      Width = 5
      Height = 16
      Font.Charset = RUSSIAN_CHARSET
      Font.Color = clRed
      Font.Height = -12
      Font.Name = 'Comic Sans MS'
      Font.Style = [fsBold]
      AccessibleName = 'Camera position'
      Transparent = True
    end
    object Label6: TLabel
      Left = 10
      Top = 0
      Width = 106
      Height = 16
      Caption = 'Позиция камеры:'
      Font.Charset = RUSSIAN_CHARSET
      Font.Color = clRed
      Font.Height = -12
      Font.Name = 'Comic Sans MS'
      Font.Style = [fsBold]
      Transparent = True
    end
    object Label7: TLabel
      Left = 385
      Top = 0
      Width = 130
      Height = 16
      Caption = 'Позиция прожектора:'
      Font.Charset = RUSSIAN_CHARSET
      Font.Color = clRed
      Font.Height = -12
      Font.Name = 'Comic Sans MS'
      Font.Style = [fsBold]
      Transparent = True
    end
    object Label8: TLabel
      Left = 521
      Top = 0
      Width = 5
      Height = 16
      Font.Charset = RUSSIAN_CHARSET
      Font.Color = clRed
      Font.Height = -12
      Font.Name = 'Comic Sans MS'
      Font.Style = [fsBold]
      AccessibleName = 'Light position'
      Transparent = True
    end
  end
  object Timer1: TTimer
    Interval = 10
    OnTimer = Timer1Timer
  end
  object Timer2: TTimer
    Interval = 40
    OnTimer = Timer2Timer
  end
end
